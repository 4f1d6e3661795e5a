/*
 * Declares the first-time setup: Bootstrap stores lasting credentials for both sides, and
 * SetupCron schedules the agent. The two are separate calls, and neither calls the other. All
 * collaborators come in as shared ports, so the class holds no connection of its own.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/ports/control_panel.hpp"
#include "core/ports/interactive.hpp"
#include "core/ports/storage.hpp"
#include "core/ports/vendor.hpp"

namespace core::services {

using ExecutablePathFn = std::function<util::Result<std::string>()>;

// Registration with the provider and the control panel, each side only when nothing is
// stored for it yet, and the hourly job.
class BootstrapManager {
 public:
  BootstrapManager(std::shared_ptr<ports::Interactive> interactive, std::shared_ptr<ports::ControlPanel> controlPanel,
                   std::shared_ptr<ports::Vendor> vendor, std::shared_ptr<ports::Storage> storage,
                   ExecutablePathFn executable_path);

  // Can be called again: a side that already has stored credentials is skipped and its argument
  // ignored. The panel credentials may be empty, the vendor's only when a vendor token is already
  // stored.
  util::Status Bootstrap(const std::string& vendorCredentials, const std::string& vendorUrl,
                         const std::string& panelCredentials);
  util::Status SetupCron();

 private:
  util::Status bootstrapVendor(const std::string& vendorCredentials, const std::string& vendorUrl);
  // Calls itself once more with the typed answer when it was given nothing and the panel refused.
  util::Status bootstrapPanel(const std::string& panelCredentials);

  std::shared_ptr<ports::Interactive> interactive;
  std::shared_ptr<ports::ControlPanel> controlPanel;
  std::shared_ptr<ports::Vendor> vendor;
  std::shared_ptr<ports::Storage> storage;
  // Never empty after construction, because the constructor puts util::ExecutablePath in place of
  // an empty function.
  ExecutablePathFn executable_path_;
};

// `executable_path` defaults to the running executable's path.
std::shared_ptr<BootstrapManager> NewBootstrapManager(std::shared_ptr<ports::Storage> storage,
                                                      std::shared_ptr<ports::Interactive> interactive,
                                                      std::shared_ptr<ports::ControlPanel> controlPanel,
                                                      std::shared_ptr<ports::Vendor> vendor,
                                                      ExecutablePathFn executable_path = nullptr);

}  // namespace core::services
