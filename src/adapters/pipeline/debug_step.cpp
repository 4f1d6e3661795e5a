#include "adapters/pipeline/debug_step.hpp"

#include "util/logger.hpp"

namespace adapters::pipeline {
namespace {

constinit std::shared_ptr<DebugStep> g_default_debug_step;

}  // namespace

bool DebugStep::ShouldExecute(const core::models::TheCertificate& /*certificate*/) { return true; }

util::Status DebugStep::Execute(core::models::TheCertificate& certificate) {
  std::string line = "Debug step for certificateDomain: " + certificate.Domain + "Control Panel Certificate Info: ";
  {
    const std::lock_guard hold(lock_);
    line += panel_.Of(certificate.ControlPanelCertificateInfo);
    line += "Vendor Certificate Info: ";
    line += provider_.Of(certificate.VendorCertificateInfo);
  }
  util::log::Debug(line);
  return {};
}

void InitDefaultDebugStep() {
  if (g_default_debug_step == nullptr) g_default_debug_step = std::make_shared<DebugStep>();
}

std::shared_ptr<DebugStep> DefaultDebugStep() { return g_default_debug_step; }

}  // namespace adapters::pipeline
