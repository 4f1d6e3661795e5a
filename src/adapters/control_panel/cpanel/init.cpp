#include "adapters/control_panel/cpanel/init.hpp"

#include "adapters/control_panel/cpanel/detector.hpp"
#include "adapters/control_panel/cpanel/panel.hpp"
#include "adapters/control_panel/registry.hpp"

namespace adapters::control_panel::cpanel {

void InitCPanel() {
  uapi::InitAPIFactory();
  RegisterControlPanel(std::make_shared<Detector>(), core::models::kControlPanelCPanel,
                       [] { return std::shared_ptr<core::ports::ControlPanel>(New()); });
}

}  // namespace adapters::control_panel::cpanel
