#include "adapters/control_panel/registry.hpp"
#include "cli/commands.hpp"
#include "util/logger.hpp"

namespace cli {
namespace {

util::Status RunInspectPanel() {
  auto panel = adapters::control_panel::GlobalRegistry->DetectControlPanel(*adapters::control_panel::GlobalFactory);
  if (!panel) util::log::Fatal(panel.error().text());
  if (!*panel) util::log::Fatal("no supported control panel detected");
  util::log::Infof("Detected control panel: `{}` version `{}`. Trying to configure integration", (*panel)->Name(),
                   (*panel)->Version());
  if (auto configured = (*panel)->Configure(); !configured) util::log::Fatal(configured.error().text());
  util::log::Info("Control panel was configured successfully and is ready to use");
  return {};
}

}  // namespace

std::unique_ptr<Command> NewInspectPanelCommand(Options& /*options*/) {
  return std::make_unique<Command>("inspect-panel", "inspect current environment", "",
                                   [] { return RunInspectPanel(); });
}

}  // namespace cli
