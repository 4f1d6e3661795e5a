#include <map>
#include <optional>

#include "panel_sim/api.hpp"
#include "panel_sim/crontab.hpp"

namespace panel_sim {
namespace {

// A schedule line of the table as the panel lists it; comments, blank lines, variable settings
// and "@" shorthands are not jobs.
std::optional<nlohmann::json> ParseJob(const std::string& line, std::int64_t linekey) {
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
  job["linekey"] = linekey;
  return job;
}

Reply ListCronCall(const Context& context, const Params&) {
  auto lines = ReadCrontab(context.account);
  if (!lines) return Refuse(lines.error().text());
  nlohmann::json jobs = nlohmann::json::array();
  for (std::size_t i = 0; i < lines->size(); ++i) {
    // The line key is the line's number in the table, counted from 1.
    if (auto job = ParseJob((*lines)[i], static_cast<std::int64_t>(i + 1))) jobs.push_back(*job);
  }
  return Succeed(jobs);
}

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
  return Succeed(
      {{"linekey", static_cast<std::int64_t>(lines->size())}, {"status", 1}, {"statusmsg", "crontab installed"}});
}

Reply RemoveLineCall(const Context& context, const Params& params) {
  const std::string key = Param(params, "line").value_or("");
  std::size_t number = 0;
  try {
    number = std::stoul(key);
  } catch (const std::exception&) {
    return Refuse("Invalid line key \"" + key + "\".");
  }
  auto lines = ReadCrontab(context.account);
  if (!lines) return Refuse(lines.error().text());
  if (number == 0 || number > lines->size() || !ParseJob((*lines)[number - 1], 0)) {
    return Refuse("The cron job with the line key \"" + key + "\" does not exist.");
  }
  lines->erase(lines->begin() + static_cast<std::ptrdiff_t>(number - 1));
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
