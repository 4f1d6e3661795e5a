#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "core/models/certificate.hpp"
#include "core/ports/lifecycle.hpp"
#include "util/err.hpp"

namespace adapters::pipeline {

using StepRef = std::shared_ptr<core::ports::CertificateLifecycleStep>;

// A step and what it does to the domain when it runs, for the run's status.
struct Slot {
  template <class StepType>
  Slot(std::shared_ptr<StepType> step, core::models::DomainAction acts = core::models::DomainAction::None)
      : Step(std::move(step)), Acts(acts) {}

  StepRef Step;
  core::models::DomainAction Acts;
};

// Walks a fixed list of steps for one domain, asking each whether it applies right before it
// would run, so that it sees what the earlier steps wrote. The first error ends the walk.
class CertificateLifeCycle : public core::ports::CertificateLifecycle {
 public:
  explicit CertificateLifeCycle(std::vector<Slot> steps);

  util::Status Execute(core::models::TheCertificate& certificate) override;
  std::vector<core::models::DomainAction> Acted() const override { return acted_; }

 private:
  const std::vector<Slot> steps;
  std::vector<core::models::DomainAction> acted_;
};

std::unique_ptr<CertificateLifeCycle> NewCertificateLifeCycle(std::vector<Slot> steps);

}  // namespace adapters::pipeline
