#include "core/services/cron_command.hpp"

#include <algorithm>

namespace core::services {
namespace {

bool IsShellSafe(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("_./-+@%:,=").find(c) != std::string_view::npos;
}

}  // namespace

std::string AgentCronCommand(const std::string& executable) {
  if (!executable.empty() && std::all_of(executable.begin(), executable.end(), IsShellSafe)) {
    return executable + " cron";
  }
  std::string quoted = "'";
  for (char c : executable) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "' cron";
}

}  // namespace core::services
