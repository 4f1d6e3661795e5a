#include "adapters/control_panel/registry.hpp"
#include "cli/commands.hpp"
#include "util/logger.hpp"

namespace cli {
namespace {

util::Status RunInspectPanel() {
  namespace control_panel = adapters::control_panel;
  const auto detected = control_panel::GlobalRegistry->DetectControlPanel(*control_panel::GlobalFactory);
  if (!detected) util::log::Fatal(detected.error().text());
  core::ports::ControlPanel& panel = **detected;
  util::log::Infof("Detected control panel: `{}` version `{}`. Trying to configure integration", panel.Name(),
                   panel.Version());
  if (auto configured = panel.Configure(); !configured) util::log::Fatal(configured.error().text());
  util::log::Info("Control panel was configured successfully and is ready to use");
  return {};
}

}  // namespace

std::unique_ptr<Command> NewInspectPanelCommand(Options& /*options*/) {
  return std::make_unique<Command>("inspect-panel", "inspect current environment", "",
                                   [] { return RunInspectPanel(); });
}

}  // namespace cli
