#pragma once

#include <memory>

#include "core/ports/control_panel.hpp"
#include "core/ports/lifecycle.hpp"
#include "core/ports/vendor.hpp"

namespace adapters::pipeline {

// Has the panel create a signing request (its key stays on the panel) and submits it to the
// provider, while the provider awaits one.
class GenerateCertificateRequestStep : public core::ports::CertificateLifecycleStep {
 public:
  GenerateCertificateRequestStep(std::shared_ptr<core::ports::ControlPanel> panel,
                                 std::shared_ptr<core::ports::Vendor> vendor,
                                 std::shared_ptr<const core::models::CertificateSigningRequestProperties> csrFields);

  util::Status Execute(core::models::TheCertificate& certificate) override;
  bool ShouldExecute(const core::models::TheCertificate& certificate) override;

 private:
  std::shared_ptr<core::ports::ControlPanel> panel;
  std::shared_ptr<core::ports::Vendor> vendor;
  std::shared_ptr<const core::models::CertificateSigningRequestProperties> csrFields;
};

}  // namespace adapters::pipeline
