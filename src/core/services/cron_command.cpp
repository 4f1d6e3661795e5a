#include "core/services/cron_command.hpp"

#include <algorithm>

namespace core::services {
namespace {

bool IsShellSafe(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("_./-+@%:,=").find(c) != std::string_view::npos;
}

}  // namespace

// cron ends the command at an unescaped % (the rest becomes standard input), inside shell
// quotes too, and turns \% into %. No backslash ever comes before that escape: an unquoted
// path holds none, and a quoted one closes its quote around the %.
std::string AgentCronCommand(const std::string& executable) {
  if (!executable.empty() && std::all_of(executable.begin(), executable.end(), IsShellSafe)) {
    std::string plain;
    for (char c : executable) plain += c == '%' ? std::string("\\%") : std::string(1, c);
    return plain + " cron";
  }
  std::string quoted = "'";
  for (char c : executable) {
    if (c == '\'') {
      quoted += "'\\''";
    } else if (c == '%') {
      quoted += "'\\%'";
    } else {
      quoted += c;
    }
  }
  return quoted + "' cron";
}

}  // namespace core::services
