/*
 * Registers the agent with the certificate provider and the control panel, and installs the
 * scheduled job. Bootstrap looks in storage for each side's credentials and registers only a side
 * that has none, the vendor first and then the panel. A registration trades the given credentials
 * for a permanent token, and that token is what goes into storage. A failure on the vendor side
 * ends Bootstrap before the panel is touched. SetupCron reads no storage; it hands the panel a
 * command built from the executable's path.
 */
#include "core/services/bootstrap_manager.hpp"

#include "core/models/error.hpp"
#include "core/services/cron_command.hpp"
#include "util/executable.hpp"

namespace core::services {

// Parameters and members share their names: in each initializer the outer name is the member and
// the inner one the parameter that is moved into it.
BootstrapManager::BootstrapManager(std::shared_ptr<ports::Interactive> interactive,
                                   std::shared_ptr<ports::ControlPanel> controlPanel,
                                   std::shared_ptr<ports::Vendor> vendor, std::shared_ptr<ports::Storage> storage,
                                   ExecutablePathFn executable_path)
    : interactive(std::move(interactive)),
      controlPanel(std::move(controlPanel)),
      vendor(std::move(vendor)),
      storage(std::move(storage)),
      executable_path_(executable_path ? std::move(executable_path) : ExecutablePathFn(util::ExecutablePath)) {}

// Takes storage first, while the constructor takes it last, so the arguments are reordered here.
std::shared_ptr<BootstrapManager> NewBootstrapManager(std::shared_ptr<ports::Storage> storage,
                                                      std::shared_ptr<ports::Interactive> interactive,
                                                      std::shared_ptr<ports::ControlPanel> controlPanel,
                                                      std::shared_ptr<ports::Vendor> vendor,
                                                      ExecutablePathFn executable_path) {
  return std::make_shared<BootstrapManager>(std::move(interactive), std::move(controlPanel), std::move(vendor),
                                            std::move(storage), std::move(executable_path));
}

util::Status BootstrapManager::Bootstrap(const std::string& vendorCredentials, const std::string& vendorUrl,
                                         const std::string& panelCredentials) {
  // A failed read counts like an empty value: both lead to registration, and the read error itself
  // is not reported.
  if (auto stored = storage->GetVendorCredentials(); !stored || stored->empty()) {
    if (auto done = bootstrapVendor(vendorCredentials, vendorUrl); !done) return done;
  } else {
    interactive->WriteMessage("Vendor token already exists");
  }
  // Reached only when the vendor side is settled. If the panel then fails, the vendor token stays
  // stored, and a repeated call goes straight to the panel.
  if (auto stored = storage->GetControlPanelCredentials(); !stored || stored->empty()) {
    if (auto done = bootstrapPanel(panelCredentials); !done) return done;
  } else {
    interactive->WriteMessage("Control panel token already exists");
  }
  return {};
}

util::Status BootstrapManager::bootstrapVendor(const std::string& vendorCredentials, const std::string& vendorUrl) {
  // Unlike the panel side, this one never asks the person for missing credentials.
  if (vendorCredentials.empty()) {
    interactive->WriteError("Vendor credentials are required");
    return std::unexpected(models::NewError("vendor credentials are required", models::codes::kVendorNoCredentials));
  }
  interactive->WriteMessage("Installing certificate manager");
  auto permanentVendorToken = vendor->Register(vendorCredentials);
  if (!permanentVendorToken) {
    interactive->WriteError("Failed to register vendor: " + permanentVendorToken.error().text());
    return std::unexpected(permanentVendorToken.error());
  }
  if (auto stored = storage->StoreVendorCredentials(*permanentVendorToken); !stored) {
    interactive->WriteError("Failed to get stored vendor credentials: " + stored.error().text());
    return stored;
  }
  if (auto stored = storage->StoreVendorUrl(vendorUrl); !stored) return stored;
  interactive->WriteMessage("Vendor registered successfully");
  return {};
}

util::Status BootstrapManager::bootstrapPanel(const std::string& panelCredentials) {
  // Empty credentials are passed on too, which lets the panel register without any where it can;
  // the person is asked only after that has failed.
  auto permanentPanelToken = controlPanel->Register(panelCredentials);
  // Credentials that were given and refused end the attempt here, with the panel's own error and
  // no question.
  if (!permanentPanelToken && !panelCredentials.empty()) {
    interactive->WriteError("Failed to register control panel: " + permanentPanelToken.error().text());
    return std::unexpected(permanentPanelToken.error());
  }
  if (!permanentPanelToken) {
    interactive->WriteError("Failed to register control panel automatically " + permanentPanelToken.error().text());
    auto answer = interactive->AskForSecret("Please enter your control panel credentials");
    // Goes at most one level deep: the answer is not empty, so a second refusal returns at the
    // first check instead of asking again.
    if (answer && !answer->empty()) return bootstrapPanel(*answer);
    // Every way a question fails (no terminal, interrupt key, closed input) is final, so it is
    // not asked again: that would never end.
    interactive->WriteError(answer ? std::string("Control panel credentials are required")
                                   : "Failed to get control panel credentials: " + answer.error().text());
    return std::unexpected(
        models::NewError("control panel credentials are required", models::codes::kPanelNoCredentials));
  }
  if (auto stored = storage->StorePanelCredentials(*permanentPanelToken); !stored) {
    interactive->WriteError("Failed to store panel credentials: " + stored.error().text());
    return stored;
  }
  interactive->WriteMessage("Integrated with control panel successfully");
  return {};
}

util::Status BootstrapManager::SetupCron() {
  interactive->WriteMessage("Setting up cron job");
  auto path = executable_path_();
  if (!path) {
    interactive->WriteError("Failed to get binary path: " + path.error().text());
    return std::unexpected(path.error());
  }
  // The schedule fires at minute 30 of every hour. For an executable at /opt/agent the command is
  // "/opt/agent cron"; the path is fixed in the job, so a moved executable needs the job set up
  // again.
  if (auto added = controlPanel->AddJob(kCronSchedule, AgentCronCommand(*path)); !added) {
    interactive->WriteError("Failed to set up cron job: " + added.error().text());
    return added;
  }
  return {};
}

}  // namespace core::services
