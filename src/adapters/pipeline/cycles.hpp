#pragma once

#include <memory>

#include "adapters/pipeline/enable_redirect.hpp"
#include "core/ports/control_panel.hpp"
#include "core/ports/lifecycle.hpp"
#include "core/ports/vendor.hpp"

namespace adapters::pipeline {

// Assembles the two cycles the agent runs, from fresh step records over the same vendor and
// panel; only DefaultDebugStep is shared.
class CertificateLifecycleFactory : public core::ports::CertificateLifecycleFactory {
 public:
  CertificateLifecycleFactory(std::shared_ptr<core::ports::Vendor> vendor,
                              std::shared_ptr<core::ports::ControlPanel> panel,
                              RedirectProbe probe = NetworkRedirectProbe());

  // Nine slots: provider data, panel data, signing request, validation, debug, install,
  // debug, redirect, debug.
  std::unique_ptr<core::ports::CertificateLifecycle> Create() override;
  // Provider data, panel data, debug; changes nothing on either side.
  std::unique_ptr<core::ports::CertificateLifecycle> CreateReportCycle() override;

 private:
  std::shared_ptr<core::ports::Vendor> vendor;
  std::shared_ptr<core::ports::ControlPanel> panel;
  RedirectProbe probe_;
};

std::shared_ptr<CertificateLifecycleFactory> NewCertificateLifecycleFactory(
    std::shared_ptr<core::ports::Vendor> vendor, std::shared_ptr<core::ports::ControlPanel> panel,
    RedirectProbe probe = NetworkRedirectProbe());

}  // namespace adapters::pipeline
