/*
 * Steps over the schedule fields of a crontab line to reach its command, which is then compared as
 * exact text.
 */
#include "adapters/cron/crontab_line.hpp"

namespace adapters::cron {
namespace {

constexpr std::string_view kBlanks = " \t";

}  // namespace

std::optional<std::string_view> JobCommand(std::string_view line) {
  std::size_t pos = line.find_first_not_of(kBlanks);
  if (pos == std::string_view::npos || line[pos] == '#') return std::nullopt;
  const int fields = line[pos] == '@' ? 1 : 5;
  for (int i = 0; i < fields; ++i) {
    const std::size_t end = line.find_first_of(kBlanks, pos);
    // An "=" within a schedule field marks a variable setting, so "A=1 2" has no command; neither
    // has a line that ends too early.
    if (end == std::string_view::npos || line.substr(pos, end - pos).find('=') != std::string_view::npos) {
      return std::nullopt;
    }
    pos = line.find_first_not_of(kBlanks, end);
    if (pos == std::string_view::npos) return std::nullopt;
  }
  return line.substr(pos);
}

bool IsJobOf(std::string_view line, std::string_view command) {
  const auto job = JobCommand(line);
  return job && *job == command;
}

}  // namespace adapters::cron
