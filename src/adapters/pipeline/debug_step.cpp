#include "adapters/pipeline/debug_step.hpp"

#include "core/models/format.hpp"
#include "util/logger.hpp"

namespace adapters::pipeline {
namespace {

constinit std::shared_ptr<DebugStep> g_default_debug_step;

}  // namespace

bool DebugStep::ShouldExecute(const core::models::TheCertificate& /*certificate*/) { return true; }

util::Status DebugStep::Execute(core::models::TheCertificate& certificate) {
  util::log::Debug("Debug step for certificateDomain: " + certificate.Domain + "Control Panel Certificate Info: " +
                   core::models::FormatRecord(certificate.ControlPanelCertificateInfo.get()) +
                   "Vendor Certificate Info: " + core::models::FormatRecord(certificate.VendorCertificateInfo.get()));
  return {};
}

void InitDefaultDebugStep() {
  if (g_default_debug_step == nullptr) g_default_debug_step = std::make_shared<DebugStep>();
}

std::shared_ptr<DebugStep> DefaultDebugStep() { return g_default_debug_step; }

}  // namespace adapters::pipeline
