#pragma once

#include <chrono>
#include <string>

#include "core/ports/control_panel_detection.hpp"
#include "util/limits.hpp"

namespace adapters::control_panel::cpanel {

// Recognises cPanel by a completed TLS handshake on its local HTTPS service port. The
// server's certificate is not checked: any TLS service on that port counts.
class Detector : public core::ports::ControlPanelDetector {
 public:
  explicit Detector(std::string address = "127.0.0.1:2083",
                    std::chrono::milliseconds connect_timeout = util::limits::kPanelProbeConnect,
                    std::chrono::milliseconds handshake_timeout = util::limits::kPanelProbeHandshake)
      : address_(std::move(address)), connect_timeout_(connect_timeout), handshake_timeout_(handshake_timeout) {}

  core::ports::Detection Detect() override;

 private:
  std::string address_;
  std::chrono::milliseconds connect_timeout_;
  std::chrono::milliseconds handshake_timeout_;
};

}  // namespace adapters::control_panel::cpanel
