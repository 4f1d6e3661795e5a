#pragma once

#include <memory>

#include "core/ports/cron_manager.hpp"
#include "core/ports/interactive.hpp"
#include "core/ports/storage.hpp"
#include "core/services/bootstrap_manager.hpp"

namespace core::services {

// Removes the hourly job, the stored state and the executable, in that order; each step is
// tried even when an earlier one failed. The whole fails only when the job stayed.
class UninstallManager {
 public:
  UninstallManager(std::shared_ptr<ports::Interactive> interactive, std::shared_ptr<ports::Storage> storage,
                   std::shared_ptr<ports::CronManager> cron, ExecutablePathFn executable_path);

  util::Status Uninstall();
  util::Status UninstallCron();
  util::Status UninstallStorage();
  util::Status UninstallBinary();

 private:
  util::Result<std::string> BinaryPath();

  std::shared_ptr<ports::Interactive> interactive;
  std::shared_ptr<ports::Storage> storage;
  std::shared_ptr<ports::CronManager> cron;
  ExecutablePathFn executable_path_;
};

// `executable_path` defaults to the running executable's path.
std::shared_ptr<UninstallManager> NewUninstallManager(std::shared_ptr<ports::Storage> storage,
                                                      std::shared_ptr<ports::Interactive> interactive,
                                                      std::shared_ptr<ports::CronManager> cron,
                                                      ExecutablePathFn executable_path = nullptr);

}  // namespace core::services
