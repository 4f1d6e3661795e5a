#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/ports/cron_manager.hpp"

namespace adapters::cron {

// The account's crontab, edited through the system's `crontab` program (found on the
// search path, run without a shell). Every operation reads the table afresh.
class CronManager : public core::ports::CronManager {
 public:
  util::Status AddJob(const std::string& schedule, const std::string& command) override;
  util::Result<std::vector<std::string>> ListJobs() override;
  util::Status RemoveJob(const std::string& command) override;

 private:
  util::Status updateCrontab(const std::vector<std::string>& lines);
};

// The process-wide instance, created at start-up by InitSystemCronTab.
extern std::shared_ptr<CronManager> SystemCronTab;
void InitSystemCronTab();

}  // namespace adapters::cron
