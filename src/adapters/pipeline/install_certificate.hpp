#pragma once

#include <memory>

#include "core/ports/control_panel.hpp"
#include "core/ports/lifecycle.hpp"
#include "core/ports/vendor.hpp"

namespace adapters::pipeline {

// Installs the provider's issued certificate unless the panel already serves it, or a newer
// one with the same key. Asked on every run, it also polls for issuance.
class PoolAndInstallCertificate : public core::ports::CertificateLifecycleStep {
 public:
  PoolAndInstallCertificate(std::shared_ptr<core::ports::Vendor> vendor,
                            std::shared_ptr<core::ports::ControlPanel> panel);

  util::Status Execute(core::models::TheCertificate& certificate) override;
  bool ShouldExecute(const core::models::TheCertificate& certificate) override;

 private:
  std::shared_ptr<core::ports::Vendor> vendor;
  std::shared_ptr<core::ports::ControlPanel> panel;
};

}  // namespace adapters::pipeline
