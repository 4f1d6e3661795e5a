#include "adapters/control_panel/cpanel/api_cron_manager.hpp"

#include <algorithm>
#include <iterator>

#include "util/logger.hpp"

namespace adapters::control_panel::cpanel {
namespace {

using uapi::records::CronJob;

util::Result<std::vector<CronJob>> ListNumbered(uapi::UserAPI& api) {
  auto jobs = api.ListJobs(util::CancelToken{});
  if (jobs) uapi::records::NumberJobs(*jobs);
  return jobs;
}

std::vector<CronJob> JobsRunning(const std::vector<CronJob>& jobs, const std::string& command) {
  std::vector<CronJob> matching;
  std::copy_if(jobs.begin(), jobs.end(), std::back_inserter(matching),
               [&command](const CronJob& job) { return job.Command == command; });
  return matching;
}

}  // namespace

util::Result<std::vector<std::string>> CronManager::ListJobs() {
  auto jobs = api->ListJobs(util::CancelToken{});
  if (!jobs) return std::unexpected(jobs.error());
  std::vector<std::string> lines;
  lines.reserve(jobs->size());
  for (const CronJob& job : *jobs) lines.push_back(job.String());
  return lines;
}

util::Status CronManager::AddJob(const std::string& schedule, const std::string& command) {
  auto wanted = uapi::records::NewJob(schedule, command);
  if (!wanted) return std::unexpected(wanted.error());
  auto jobs = ListNumbered(*api);
  if (!jobs) return std::unexpected(jobs.error());
  auto matching = JobsRunning(*jobs, command);
  const auto same = std::find_if(matching.begin(), matching.end(),
                                 [&wanted](const CronJob& job) { return job.String() == wanted->String(); });
  if (same != matching.end()) {
    matching.erase(same);
  } else if (auto added = api->AddJob(util::CancelToken{}, *wanted); !added) {
    return added;
  }
  // Whatever else runs the same command goes: one job per agent, however often it registers.
  return RemoveJobs(std::move(matching));
}

util::Status CronManager::RemoveJob(const std::string& command) {
  auto jobs = ListNumbered(*api);
  if (!jobs) return std::unexpected(jobs.error());
  auto matching = JobsRunning(*jobs, command);
  if (matching.empty()) {
    util::log::Warning("Cron jon " + command + " was not found");
    return {};
  }
  return RemoveJobs(std::move(matching));
}

// Removing a line renumbers the ones after it, so the jobs go from the last line up.
util::Status CronManager::RemoveJobs(std::vector<CronJob> jobs) {
  std::sort(jobs.begin(), jobs.end(), [](const CronJob& a, const CronJob& b) { return a.Line > b.Line; });
  for (const CronJob& job : jobs) {
    if (auto removed = api->RemoveJob(util::CancelToken{}, job); !removed) return removed;
  }
  return {};
}

}  // namespace adapters::control_panel::cpanel
