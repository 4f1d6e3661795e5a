#include "adapters/cron/crontab_manager.hpp"

#include <optional>
#include <string_view>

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

constexpr std::string_view kBlanks = " \t";

// The command of a job line: after the five schedule fields, or after an "@" schedule. A
// comment, a blank line or a variable setting has none.
std::optional<std::string_view> JobCommand(std::string_view line) {
  std::size_t pos = line.find_first_not_of(kBlanks);
  if (pos == std::string_view::npos || line[pos] == '#') return std::nullopt;
  const int fields = line[pos] == '@' ? 1 : 5;
  for (int i = 0; i < fields; ++i) {
    const std::size_t end = line.find_first_of(kBlanks, pos);
    if (end == std::string_view::npos || line.substr(pos, end - pos).find('=') != std::string_view::npos) {
      return std::nullopt;
    }
    pos = line.find_first_not_of(kBlanks, end);
    if (pos == std::string_view::npos) return std::nullopt;
  }
  return line.substr(pos);
}

// Only a job line whose command is exactly the agent's is the agent's: a comment that ends
// with it, a commented-out job, or another program's command that ends with the same words
// is someone else's and stays as it is.
bool IsJobOf(std::string_view line, std::string_view command) {
  const auto job = JobCommand(line);
  return job && *job == command;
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
