#pragma once

#include <memory>
#include <string>
#include <vector>

#include "adapters/control_panel/cpanel/uapi/user_api.hpp"
#include "core/ports/cron_manager.hpp"

namespace adapters::control_panel::cpanel {

// The account's cron lines through cPanel's cron API on a transport. A command is scheduled
// at most once: adding replaces or keeps an existing job for it, removing takes every one.
class CronManager : public core::ports::CronManager {
 public:
  explicit CronManager(std::shared_ptr<uapi::UserAPI> api) : api(std::move(api)) {}

  util::Status AddJob(const std::string& schedule, const std::string& command) override;
  util::Result<std::vector<std::string>> ListJobs() override;
  // Removes every job whose command matches exactly; a missing job is only a warning.
  util::Status RemoveJob(const std::string& command) override;

 private:
  util::Status RemoveJobs(std::vector<uapi::records::CronJob> jobs);

  std::shared_ptr<uapi::UserAPI> api;
};

}  // namespace adapters::control_panel::cpanel
