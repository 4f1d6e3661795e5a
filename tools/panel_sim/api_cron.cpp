#include <map>
#include <optional>

#include "common/crypto.hpp"
#include "panel_sim/api.hpp"
#include "panel_sim/crontab.hpp"

namespace panel_sim {
namespace {

// A schedule line of the table as the panel lists it; comments, blank lines, variable settings
// and "@" shorthands are not jobs.
std::optional<nlohmann::json> ParseJob(const std::string& line) {
  static constexpr const char* kBlank = " \t";
  static constexpr const char* kFields[] = {"minute", "hour", "day", "month", "weekday"};
  nlohmann::json job = nlohmann::json::object();
  std::size_t pos = line.find_first_not_of(kBlank);
  if (pos == std::string::npos || line[pos] == '#' || line[pos] == '@') return std::nullopt;
  for (const char* field : kFields) {
    const std::size_t end = line.find_first_of(kBlank, pos);
    if (end == std::string::npos) return std::nullopt;
    const std::string value = line.substr(pos, end - pos);
    if (value.find('=') != std::string::npos) return std::nullopt;
    job[field] = value;
    pos = line.find_first_not_of(kBlank, end);
    if (pos == std::string::npos) return std::nullopt;
  }
  job["command"] = line.substr(pos);
  return job;
}

// The 32 hexadecimal digits of edit_line's documented linekey example, taken over the line's
// place in the table and its text, so equal lines still differ.
std::string LineKey(std::size_t line_number, const std::string& line) {
  return sim::Md5Hex(std::to_string(line_number) + ":" + line);
}

struct Job {
  std::size_t Line = 0;    // index into the table
  std::size_t Number = 0;  // counted from 1 among the jobs
  std::string Key{};
  nlohmann::json Fields{};
};

std::vector<Job> Jobs(const std::vector<std::string>& lines) {
  std::vector<Job> jobs;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (auto fields = ParseJob(lines[i])) {
      jobs.push_back({.Line = i, .Number = jobs.size() + 1, .Key = LineKey(i + 1, lines[i]), .Fields = *fields});
    }
  }
  return jobs;
}

// https://api.docs.cpanel.net/cpanel-api-2/cpanel-api-2-modules-cron/cpanel-api-2-functions-cron-listcron
// (its return fields are not in the stored pages): linekey the job's text key, count and
// commandnumber its number among the jobs, which remove_line's line= takes.
Reply ListCronCall(const Context& context, const Params&) {
  auto lines = ReadCrontab(context.account);
  if (!lines) return Refuse(lines.error().text());
  nlohmann::json list = nlohmann::json::array();
  for (auto& job : Jobs(*lines)) {
    job.Fields["linekey"] = job.Key;
    job.Fields["count"] = job.Number;
    job.Fields["commandnumber"] = job.Number;
    list.push_back(std::move(job.Fields));
  }
  return Succeed(list);
}

// https://api.docs.cpanel.net/cpanel-api-2/cpanel-api-2-modules-cron/cpanel-api-2-functions-cron-add_line
// shows linekey 1 where edit_line's page shows a 32-digit text key; the stand-in answers the
// text key for a job of odd number and the job's number for an even one.
Reply AddLineCall(const Context& context, const Params& params) {
  std::string line;
  for (const char* field : {"minute", "hour", "day", "month", "weekday", "command"}) {
    const std::string value = Param(params, field).value_or("");
    if (value.empty()) return Refuse(std::string("You must specify the \"") + field + "\" parameter.");
    line += (line.empty() ? "" : " ") + value;
  }
  auto lines = ReadCrontab(context.account);
  if (!lines) return Refuse(lines.error().text());
  lines->push_back(line);
  if (auto st = WriteCrontab(context.account, *lines); !st) return Refuse(st.error().text());
  const auto jobs = Jobs(*lines);
  const Job& added = jobs.back();
  const nlohmann::json key = added.Number % 2 == 1 ? nlohmann::json(added.Key) : nlohmann::json(added.Number);
  return Succeed({{"linekey", key}, {"status", 1}, {"statusmsg", "crontab installed"}});
}

// https://api.docs.cpanel.net/cpanel-api-2/cpanel-api-2-modules-cron/cpanel-api-2-functions-cron-remove_line :
// line=N as its example shows (N from listcron's count); linekey=<text key> as well.
Reply RemoveLineCall(const Context& context, const Params& params) {
  const auto number = Param(params, "line");
  const auto key = Param(params, "linekey");
  if (!number && !key) return Refuse("You must specify the \"line\" or the \"linekey\" parameter.");
  auto lines = ReadCrontab(context.account);
  if (!lines) return Refuse(lines.error().text());
  const auto jobs = Jobs(*lines);
  const Job* found = nullptr;
  for (const auto& job : jobs) {
    if (number ? std::to_string(job.Number) == *number : job.Key == *key) found = &job;
  }
  if (found == nullptr) {
    return Refuse(number ? "The cron job number \"" + *number + "\" does not exist."
                         : "The cron job with the line key \"" + *key + "\" does not exist.");
  }
  lines->erase(lines->begin() + static_cast<std::ptrdiff_t>(found->Line));
  if (auto st = WriteCrontab(context.account, *lines); !st) return Refuse(st.error().text());
  return Succeed({{"status", 1}, {"statusmsg", "crontab installed"}});
}

}  // namespace

Handler CronHandler(const std::string& function) {
  static const std::map<std::string, Handler> handlers = {
      {"listcron", ListCronCall},
      {"add_line", AddLineCall},
      {"remove_line", RemoveLineCall},
  };
  auto it = handlers.find(function);
  return it == handlers.end() ? nullptr : it->second;
}

}  // namespace panel_sim
