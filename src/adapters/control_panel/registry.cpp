/*
 * Keeps the known panel kinds in two tables, detectors and constructors, linked by the kind a
 * detector reports. Detection walks the first table and builds the panel through the second.
 * InitRegistry has to run first, because the free functions dereference both globals without a
 * null check.
 */
#include "adapters/control_panel/registry.hpp"

#include <mutex>

namespace adapters::control_panel {

std::unique_ptr<Registry> GlobalRegistry;
std::unique_ptr<Factory> GlobalFactory;

namespace {

std::shared_ptr<core::ports::ControlPanel> detectedControlPanel;

}  // namespace

void InitRegistry() {
  GlobalRegistry = std::make_unique<Registry>();
  GlobalFactory = std::make_unique<Factory>();
  // A panel kept from an earlier detection is dropped together with the old tables.
  detectedControlPanel.reset();
}

void Registry::RegisterDetector(std::shared_ptr<core::ports::ControlPanelDetector> detector) {
  std::unique_lock lock(mu);
  detectors.push_back(std::move(detector));
}

util::Result<std::shared_ptr<core::ports::ControlPanel>> Registry::DetectControlPanel(
    core::ports::ControlPanelFactory& factory) const {
  // The shared lock is held while the factory builds the panel, so a panel constructor must not
  // register a detector here: it would wait for its own thread.
  std::shared_lock lock(mu);
  for (const auto& detector : detectors) {
    const core::ports::Detection found = detector->Detect();
    // The first detector that answers yes decides, even if building its panel fails; later ones
    // are not asked.
    if (found.Present) return factory.CreateControlPanel(found.Kind);
  }
  return util::Fail("no supported control panel detected");
}

void Factory::RegisterControlPanel(const core::models::SupportedControlPanel& panelType, PanelConstructor constructor) {
  std::unique_lock lock(mu);
  // Registering a kind again replaces its constructor.
  panels[panelType] = std::move(constructor);
}

util::Result<std::shared_ptr<core::ports::ControlPanel>> Factory::CreateControlPanel(
    const core::models::SupportedControlPanel& panelType) {
  PanelConstructor constructor;
  {
    std::shared_lock lock(mu);
    auto it = panels.find(panelType);
    if (it == panels.end()) return util::Fail("unsupported control panel type");
    // The constructor is copied out so that it runs after the lock is released.
    constructor = it->second;
  }
  return constructor();
}

void RegisterControlPanel(std::shared_ptr<core::ports::ControlPanelDetector> detector,
                          const core::models::SupportedControlPanel& panelName, PanelConstructor panelConstructor) {
  GlobalRegistry->RegisterDetector(std::move(detector));
  GlobalFactory->RegisterControlPanel(panelName, std::move(panelConstructor));
}

util::Result<std::shared_ptr<core::ports::ControlPanel>> DetectControlPanel() {
  // Only success is kept, so after a failure the next call asks the detectors again.
  if (detectedControlPanel) return detectedControlPanel;
  auto detected = GlobalRegistry->DetectControlPanel(*GlobalFactory);
  if (!detected) return std::unexpected(detected.error());
  detectedControlPanel = *detected;
  return detectedControlPanel;
}

}  // namespace adapters::control_panel
