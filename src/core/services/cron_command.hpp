#pragma once

#include <string>

namespace core::services {

inline constexpr const char* kCronSchedule = "30 * * * *";

// The scheduled job's command for the agent at `executable`, as written in the crontab line:
// "<path> cron". A path holding anything a shell would interpret is single-quoted, so the
// job cannot run something else, and every % is escaped for cron.
std::string AgentCronCommand(const std::string& executable);

}  // namespace core::services
