#pragma once

#include <memory>
#include <vector>

#include "core/models/certificate.hpp"
#include "core/ports/lifecycle.hpp"
#include "util/err.hpp"

namespace adapters::pipeline {

using StepRef = std::shared_ptr<core::ports::CertificateLifecycleStep>;

// Walks a fixed list of steps for one domain, asking each whether it applies right before it
// would run, so that it sees what the earlier steps wrote. The first error ends the walk.
class CertificateLifeCycle : public core::ports::CertificateLifecycle {
 public:
  explicit CertificateLifeCycle(std::vector<StepRef> steps);

  util::Status Execute(core::models::TheCertificate& certificate) override;

 private:
  const std::vector<StepRef> steps;
};

std::unique_ptr<CertificateLifeCycle> NewCertificateLifeCycle(std::vector<StepRef> steps);

}  // namespace adapters::pipeline
