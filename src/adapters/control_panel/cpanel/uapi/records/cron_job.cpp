#include "adapters/control_panel/cpanel/uapi/records/cron_job.hpp"

#include <fmt/format.h>

#include "util/form_encoding.hpp"
#include "util/text.hpp"

namespace adapters::control_panel::cpanel::uapi::records {

std::vector<std::string> CronJob::AsApiExpression() const {
  return {
      "minute=" + util::FormEncode(Minute),   "hour=" + util::FormEncode(Hour),
      "day=" + util::FormEncode(Day),         "month=" + util::FormEncode(Month),
      "weekday=" + util::FormEncode(Weekday), "command=" + util::FormEncode(Command),
  };
}

std::string CronJob::String() const {
  return fmt::format("{} {} {} {} {} {}", Minute, Hour, Day, Month, Weekday, Command);
}

util::Result<CronJob> NewJob(std::string_view expression, std::string command) {
  // Runs of spaces are not merged: every single space separates two fields.
  std::vector<std::string> parts = util::Split(expression, ' ');
  if (parts.size() != 5) return util::Fail(fmt::format("invalid cron expression, expected 5 parts: {}", expression));
  return CronJob{.Minute = std::move(parts[0]),
                 .Hour = std::move(parts[1]),
                 .Day = std::move(parts[2]),
                 .Month = std::move(parts[3]),
                 .Weekday = std::move(parts[4]),
                 .Command = std::move(command)};
}

util::Status Decode(const Json& value, CronJob& out) {
  return DecodeObject(value, "CronJob", out, [](Fields& f, CronJob& r) {
    f.Text("minute", r.Minute)
        .Text("hour", r.Hour)
        .Text("day", r.Day)
        .Text("month", r.Month)
        .Text("weekday", r.Weekday)
        .LooseText("linekey", r.LineKey)
        .LooseInt("count", r.Line)
        .Text("command", r.Command);
  });
}

void NumberJobs(std::vector<CronJob>& jobs) {
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (jobs[i].Line == 0) jobs[i].Line = static_cast<std::int64_t>(i + 1);
  }
}

}  // namespace adapters::control_panel::cpanel::uapi::records
