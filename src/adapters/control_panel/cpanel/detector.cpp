#include "adapters/control_panel/cpanel/detector.hpp"

#include "core/models/ssl_info.hpp"
#include "net/tls_probe.hpp"
#include "util/logger.hpp"

namespace adapters::control_panel::cpanel {

core::ports::Detection Detector::Detect() {
  const core::ports::Detection unknown{"unknown", false};
  auto probed = net::ProbeTls(address_, connect_timeout_, handshake_timeout_);
  if (!probed) {
    if (probed.error().At == net::TlsProbeFailure::Stage::Connect) {
      util::log::Debugf("cPanelDetector: Failed to connect to {}: {}\n", address_, probed.error().Text);
    } else {
      util::log::Debugf("cPanelDetector: TLS handshake failed on {}: {}\n", address_, probed.error().Text);
    }
    return unknown;
  }
  util::log::Debug("cPanelDetector: cPanel detected via UAPI port.");
  return {core::models::kControlPanelCPanel, true};
}

}  // namespace adapters::control_panel::cpanel
