#include "adapters/pipeline/fetch_panel_data.hpp"

#include <utility>

namespace adapters::pipeline {

FetchControlPanelDataStep::FetchControlPanelDataStep(std::shared_ptr<core::ports::ControlPanel> panel)
    : panel(std::move(panel)) {}

bool FetchControlPanelDataStep::ShouldExecute(const core::models::TheCertificate& certificate) {
  return certificate.ControlPanelCertificateInfo == nullptr;
}

util::Status FetchControlPanelDataStep::Execute(core::models::TheCertificate& certificate) {
  auto info = panel->InspectDomainCertificate(certificate.Domain);
  if (!info) return std::unexpected(info.error());
  certificate.ControlPanelCertificateInfo = std::move(*info);
  return {};
}

}  // namespace adapters::pipeline
