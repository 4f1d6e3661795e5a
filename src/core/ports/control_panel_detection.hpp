#pragma once

#include <memory>

#include "core/models/ssl_info.hpp"
#include "core/ports/control_panel.hpp"
#include "util/err.hpp"

namespace core::ports {

struct Detection {
  models::SupportedControlPanel Kind{};
  bool Present = false;
};

// Recognises the control panel of the host.
class ControlPanelDetector {
 public:
  virtual ~ControlPanelDetector() = default;

  virtual Detection Detect() = 0;
};

// Builds a control panel for a kind.
class ControlPanelFactory {
 public:
  virtual ~ControlPanelFactory() = default;

  virtual util::Result<std::shared_ptr<ControlPanel>> CreateControlPanel(const models::SupportedControlPanel& kind) = 0;
};

}  // namespace core::ports
