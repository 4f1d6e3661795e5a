#pragma once

#include <functional>
#include <map>
#include <memory>
#include <shared_mutex>
#include <vector>

#include "core/ports/control_panel_detection.hpp"

namespace adapters::control_panel {

using PanelConstructor = std::function<std::shared_ptr<core::ports::ControlPanel>()>;

// The detectors of every supported panel kind, asked in registration order.
class Registry {
 public:
  void RegisterDetector(std::shared_ptr<core::ports::ControlPanelDetector> detector);
  // Builds a fresh panel of the first kind whose detector answers yes.
  util::Result<std::shared_ptr<core::ports::ControlPanel>> DetectControlPanel(
      core::ports::ControlPanelFactory& factory) const;

 private:
  mutable std::shared_mutex mu;
  std::vector<std::shared_ptr<core::ports::ControlPanelDetector>> detectors;
};

// Panel constructors by kind.
class Factory : public core::ports::ControlPanelFactory {
 public:
  void RegisterControlPanel(const core::models::SupportedControlPanel& panelType, PanelConstructor constructor);
  util::Result<std::shared_ptr<core::ports::ControlPanel>> CreateControlPanel(
      const core::models::SupportedControlPanel& panelType) override;

 private:
  mutable std::shared_mutex mu;
  std::map<core::models::SupportedControlPanel, PanelConstructor> panels;
};

// The process-wide registry and constructor table, created by InitRegistry at start-up
// before any panel kind registers itself.
extern std::unique_ptr<Registry> GlobalRegistry;
extern std::unique_ptr<Factory> GlobalFactory;
void InitRegistry();

void RegisterControlPanel(std::shared_ptr<core::ports::ControlPanelDetector> detector,
                          const core::models::SupportedControlPanel& panelName, PanelConstructor panelConstructor);

// Detects once per process: the first successful detection is kept and returned from then on.
util::Result<std::shared_ptr<core::ports::ControlPanel>> DetectControlPanel();

}  // namespace adapters::control_panel
