#include "adapters/control_panel/cpanel/api_cron_manager.hpp"

#include "util/logger.hpp"

namespace adapters::control_panel::cpanel {

util::Result<std::vector<std::string>> CronManager::ListJobs() {
  auto jobs = api->ListJobs(util::CancelToken{});
  if (!jobs) return std::unexpected(jobs.error());
  std::vector<std::string> lines;
  lines.reserve(jobs->size());
  for (const uapi::records::CronJob& job : *jobs) lines.push_back(job.String());
  return lines;
}

util::Status CronManager::AddJob(const std::string& schedule, const std::string& command) {
  auto job = uapi::records::NewJob(schedule, command);
  if (!job) return std::unexpected(job.error());
  return api->AddJob(util::CancelToken{}, *job);
}

util::Status CronManager::RemoveJob(const std::string& command) {
  auto jobs = api->ListJobs(util::CancelToken{});
  if (!jobs) return std::unexpected(jobs.error());
  for (const uapi::records::CronJob& job : *jobs) {
    if (job.Command == command) return api->RemoveJob(util::CancelToken{}, job);
  }
  util::log::Warning("Cron jon " + command + " was not found");
  return {};
}

}  // namespace adapters::control_panel::cpanel
