#pragma once

#include <memory>

#include "core/ports/control_panel.hpp"
#include "core/ports/lifecycle.hpp"

namespace adapters::pipeline {

// Fills in the certificate the panel has installed on the domain, when not known yet.
class FetchControlPanelDataStep : public core::ports::CertificateLifecycleStep {
 public:
  explicit FetchControlPanelDataStep(std::shared_ptr<core::ports::ControlPanel> panel);

  util::Status Execute(core::models::TheCertificate& certificate) override;
  bool ShouldExecute(const core::models::TheCertificate& certificate) override;

 private:
  std::shared_ptr<core::ports::ControlPanel> panel;
};

}  // namespace adapters::pipeline
