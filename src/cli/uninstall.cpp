#include "adapters/cron/crontab_manager.hpp"
#include "adapters/interactive/console.hpp"
#include "adapters/storage/file_storage.hpp"
#include "cli/commands.hpp"
#include "cli/run_connection.hpp"
#include "core/services/uninstall_manager.hpp"

namespace cli {
namespace {

// Removes the job (always through the account's crontab), the stored state and the
// executable, after confirmation unless forced.
util::Status RunUninstall(const Options& options) {
  auto inter = adapters::interactive::DefaultFactory->New();
  auto store = adapters::storage::NewFileStorage(options.configPath);
  if (!store) {
    inter->WriteError("Could not create storage");
    return std::unexpected(store.error());
  }
  if (auto opened = (*store)->Open(); !opened) {
    inter->WriteError("Could not open storage");
    return opened;
  }
  if (options.forceUninstall) {
    inter->WriteMessage("Force uninstall flag set. Skipping confirmation.");
  } else {
    auto confirmed = inter->AskForConfirmation(
        "Are you sure you want to uninstall the manager? This will remove all certificates and configurations.");
    if (!confirmed) return std::unexpected(confirmed.error());
    if (!*confirmed) {
      inter->WriteMessage("Uninstall cancelled.");
      return {};
    }
  }
  // A run still going would write the credential file back after it was removed: the agent's
  // token left on disk with no agent to use it.
  auto lock = HoldRunLock(**store, *inter);
  if (!lock) return std::unexpected(lock.error());
  return core::services::NewUninstallManager(*store, inter, adapters::cron::SystemCronTab)->Uninstall();
}

}  // namespace

std::unique_ptr<Command> NewUninstallCommand(Options& options) {
  auto command = std::make_unique<Command>("uninstall", "[DANGER ZONE]: Uninstall the manager",
                                           "[DANGER ZONE]: Uninstalls the certificate manager ann all its components.",
                                           [&options] { return RunUninstall(options); });
  command->SwitchFlag(&options.forceUninstall, "force", 'f', false, "Force uninstall without confirmation");
  return command;
}

}  // namespace cli
