#pragma once

#include <cstddef>
#include <memory>

#include "core/ports/control_panel.hpp"
#include "core/ports/lifecycle.hpp"
#include "core/ports/vendor.hpp"

namespace adapters::pipeline {

// Publishes the provider's domain-control challenges on the panel, in the provider's order,
// until one is both published and confirmed.
class SetupActivationCodes : public core::ports::CertificateLifecycleStep {
 public:
  SetupActivationCodes(std::shared_ptr<core::ports::Vendor> vendor, std::shared_ptr<core::ports::ControlPanel> panel);

  util::Status Execute(core::models::TheCertificate& certificate) override;
  bool ShouldExecute(const core::models::TheCertificate& certificate) override;

 private:
  std::shared_ptr<core::ports::Vendor> vendor;
  std::shared_ptr<core::ports::ControlPanel> panel;
};

}  // namespace adapters::pipeline
