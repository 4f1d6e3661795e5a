#include "adapters/cron/crontab_manager.hpp"

#include "adapters/cron/crontab_line.hpp"
#include "util/subprocess.hpp"

namespace adapters::cron {
namespace {

// Runs crontab; a start failure or a non-zero status becomes an error with the status text.
util::Result<util::ProcessOutput> RunCrontab(const std::string& argument, const std::string& input = {}) {
  auto run = util::RunProcess({"crontab", argument}, input);
  if (!run) return std::unexpected(run.error());
  if (run->ExitCode != 0) {
    // An account that never had a crontab is an empty table, not a failure.
    if (argument == "-l" && run->Stderr.starts_with("no crontab for ")) return util::ProcessOutput{};
    return util::Fail("exit status " + std::to_string(run->ExitCode));
  }
  return run;
}

}  // namespace

std::shared_ptr<CronManager> SystemCronTab;

void InitSystemCronTab() { SystemCronTab = std::make_shared<CronManager>(); }

util::Result<std::vector<std::string>> CronManager::ListJobs() {
  auto listed = RunCrontab("-l");
  if (!listed) return util::FailWrap("failed to list cron jobs: ", listed.error());
  std::vector<std::string> lines;
  const std::string& out = listed->Stdout;
  for (std::size_t start = 0; start < out.size();) {
    const std::size_t end = out.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(out.substr(start));
      break;
    }
    lines.push_back(out.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

util::Status CronManager::AddJob(const std::string& schedule, const std::string& command) {
  auto lines = ListJobs();
  if (!lines) return std::unexpected(lines.error());
  const std::string job = schedule + " " + command;
  // The first job of the agent takes the new line in its place; a second one would run the
  // certificate run twice, so it goes.
  std::vector<std::string> kept;
  bool placed = false;
  for (std::string& line : *lines) {
    if (!IsJobOf(line, command)) {
      kept.push_back(std::move(line));
    } else if (!placed) {
      kept.push_back(job);
      placed = true;
    }
  }
  if (!placed) kept.push_back(job);
  return updateCrontab(kept);
}

util::Status CronManager::RemoveJob(const std::string& command) {
  auto lines = ListJobs();
  if (!lines) return std::unexpected(lines.error());
  std::vector<std::string> kept;
  for (const std::string& line : *lines) {
    if (!IsJobOf(line, command)) kept.push_back(line);
  }
  return updateCrontab(kept);
}

util::Status CronManager::updateCrontab(const std::vector<std::string>& lines) {
  std::string table;
  for (const std::string& line : lines) table += line + "\n";
  if (auto written = RunCrontab("-", table); !written)
    return util::FailWrap("failed to update crontab: ", written.error());
  return {};
}

}  // namespace adapters::cron
