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
  // cPanel's number of the line, needed to remove it.
  std::int64_t LineKey = 0;
  std::string Command{};

  // The job as the six form-encoded name=value arguments of the line-adding call.
  std::vector<std::string> AsApiExpression() const;
  // The job as one crontab-style line: schedule and command separated by single spaces.
  std::string String() const;
};

// `expression` must have exactly five fields separated by single spaces.
util::Result<CronJob> NewJob(std::string_view expression, std::string command);

util::Status Decode(const Json& value, CronJob& out);

}  // namespace adapters::control_panel::cpanel::uapi::records
