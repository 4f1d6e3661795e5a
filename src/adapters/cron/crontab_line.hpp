#pragma once

#include <optional>
#include <string_view>

namespace adapters::cron {

// The command of a crontab job line: after the five schedule fields, or after an "@" schedule.
// A comment, a blank line or a variable setting has none.
std::optional<std::string_view> JobCommand(std::string_view line);

// Only a job line whose command is exactly `command` runs it: a comment that ends with it, a
// commented-out job, or another program's command that ends with the same words does not.
bool IsJobOf(std::string_view line, std::string_view command);

}  // namespace adapters::cron
