/*
 * Takes the program off the host, telling the user of each step through `interactive`. Uninstall
 * drives the three steps, which write their own errors and also return them, so it can carry on
 * and judge at the end. The cron and binary steps each ask BinaryPath for the executable's path;
 * the job goes first, while the file it calls is still there.
 */
#include "core/services/uninstall_manager.hpp"

#include "core/models/error.hpp"
#include "core/services/cron_command.hpp"
#include "util/executable.hpp"
#include "util/fs.hpp"
#include "util/stop_signal.hpp"

namespace core::services {

// An empty `executable_path` is replaced by util::ExecutablePath, so BinaryPath can call
// executable_path_ without a test.
UninstallManager::UninstallManager(std::shared_ptr<ports::Interactive> interactive,
                                   std::shared_ptr<ports::Storage> storage, std::shared_ptr<ports::CronManager> cron,
                                   ExecutablePathFn executable_path)
    : interactive(std::move(interactive)),
      storage(std::move(storage)),
      cron(std::move(cron)),
      executable_path_(executable_path ? std::move(executable_path) : ExecutablePathFn(util::ExecutablePath)) {}

std::shared_ptr<UninstallManager> NewUninstallManager(std::shared_ptr<ports::Storage> storage,
                                                      std::shared_ptr<ports::Interactive> interactive,
                                                      std::shared_ptr<ports::CronManager> cron,
                                                      ExecutablePathFn executable_path) {
  // The constructor takes `interactive` before `storage`, the reverse of this function's own
  // order.
  return std::make_shared<UninstallManager>(std::move(interactive), std::move(storage), std::move(cron),
                                            std::move(executable_path));
}

// Everything is attempted, unless a stop signal arrived; only a job left behind fails the whole,
// because it would go on calling an executable that is gone, and an unattended caller must
// learn of it.
util::Status UninstallManager::Uninstall() {
  interactive->WriteMessage("Uninstalling certificate manager...");
  auto cron_removed = UninstallCron();
  // If a stop signal ends the uninstall next, the stop's error is returned instead of this one,
  // which then reaches the user only as a message.
  if (!cron_removed) interactive->WriteError("Failed to uninstall cron: " + cron_removed.error().text());
  // Whoever stopped the uninstall wants the rest kept.
  if (auto go_on = util::CheckNotStopped(); !go_on) return go_on;
  // Failures of this step and the next are shown but do not change the returned status.
  if (auto done = UninstallStorage(); !done) {
    interactive->WriteError("Failed to uninstall storage: " + done.error().text());
  }
  if (auto done = UninstallBinary(); !done) {
    interactive->WriteError("Failed to uninstall binary: " + done.error().text());
  }
  // Tested last so that a job left behind does not keep the storage and the binary from being
  // removed.
  if (!cron_removed) {
    return std::unexpected(models::NewError("scheduled job not removed: " + cron_removed.error().text(),
                                            models::codes::kUninstallCronNotRemoved));
  }
  return {};
}

util::Result<std::string> UninstallManager::BinaryPath() {
  auto path = executable_path_();
  // Written here for both callers, which only pass the error on.
  if (!path) interactive->WriteError("Failed to get binary path: " + path.error().text());
  return path;
}

util::Status UninstallManager::UninstallCron() {
  interactive->WriteMessage("Removing cron jobs...");
  auto path = BinaryPath();
  if (!path) return std::unexpected(path.error());
  // The job is identified by its command, which is built from the executable's path; without the
  // path no removal is tried.
  if (auto removed = cron->RemoveJob(AgentCronCommand(*path)); !removed) {
    interactive->WriteError("Failed to remove cron job: " + removed.error().text());
    return removed;
  }
  return {};
}

util::Status UninstallManager::UninstallStorage() {
  interactive->WriteMessage("Removing storage...");
  // Storage is closed before it is destroyed. If closing fails, Destroy is not called and the
  // stored state stays.
  if (auto closed = storage->Close(); !closed) {
    interactive->WriteError("Failed to close storage: " + closed.error().text());
    return closed;
  }
  if (auto destroyed = storage->Destroy(); !destroyed) {
    interactive->WriteError("Failed to destroy storage: " + destroyed.error().text());
    return destroyed;
  }
  return {};
}

util::Status UninstallManager::UninstallBinary() {
  interactive->WriteMessage("Removing binary...");
  auto path = BinaryPath();
  if (!path) return std::unexpected(path.error());
  // By default this is the running program's own file. Unix lets it be unlinked, and the process
  // runs on until it exits.
  if (auto removed = util::GlobalFs().Remove(*path); !removed) {
    interactive->WriteError("Failed to remove binary: " + removed.error().text());
    return removed;
  }
  return {};
}

}  // namespace core::services
