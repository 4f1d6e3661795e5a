/*
 * Records cron requests and answers them from scripted results, without touching a real crontab.
 */
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/ports/cron_manager.hpp"
#include "fakes/operation.hpp"

namespace fakes {

class FakeCronManager : public core::ports::CronManager {
 public:
  using Texts = std::pair<std::string, std::string>;

  // Can be replaced by another fake's journal to check order across the two.
  Journal journal = NewJournal();

  // Arguments: schedule, command.
  Operation<Texts, util::Status> add_job{"CronManager.AddJob"};
  // Scripted separately: AddJob and RemoveJob do not alter this list.
  Operation<NoArgs, util::Result<std::vector<std::string>>> list_jobs{"CronManager.ListJobs"};
  // Records the full command line, such as the executable path followed by " cron".
  Operation<std::string, util::Status> remove_job{"CronManager.RemoveJob"};

  util::Status AddJob(const std::string& schedule, const std::string& command) override {
    return add_job.Call(*journal, {schedule, command});
  }
  util::Result<std::vector<std::string>> ListJobs() override { return list_jobs.Call(*journal, {}); }
  util::Status RemoveJob(const std::string& command) override { return remove_job.Call(*journal, command); }
};

}  // namespace fakes
