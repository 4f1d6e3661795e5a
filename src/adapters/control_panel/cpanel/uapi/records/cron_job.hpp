#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/control_panel/cpanel/uapi/records/decode.hpp"

namespace adapters::control_panel::cpanel::uapi::records {

// One crontab line as cPanel lists it; the schedule fields are kept as given, never parsed.
struct CronJob {
  std::string Minute{};
  std::string Hour{};
  std::string Day{};
  std::string Month{};
  std::string Weekday{};
  // cPanel's identifier of the line: a hash of the edit page's example
  // (https://api.docs.cpanel.net/cpanel-api-2/cpanel-api-2-modules-cron/cpanel-api-2-functions-cron-edit_line),
  // a number in the older add_line example. Not used to remove the line.
  std::string LineKey{};
  // The job's number in the listing (its "count"), which removal names as "line=N"
  // (https://api.docs.cpanel.net/cpanel-api-2/cpanel-api-2-modules-cron/cpanel-api-2-functions-cron-remove_line).
  std::int64_t Line = 0;
  std::string Command{};

  // The job as the six form-encoded name=value arguments of the line-adding call.
  std::vector<std::string> AsApiExpression() const;
  // The job as one crontab-style line: schedule and command separated by single spaces.
  std::string String() const;
};

// `expression` must have exactly five fields separated by single spaces.
util::Result<CronJob> NewJob(std::string_view expression, std::string command);

util::Status Decode(const Json& value, CronJob& out);

// Jobs listed without a number take their place in the listing, counted from 1.
void NumberJobs(std::vector<CronJob>& jobs);

}  // namespace adapters::control_panel::cpanel::uapi::records
