#pragma once

namespace config {

// Where unattended runs log, relative to the working directory; the scheduled job runs in the
// home directory, where `doctor` reads it back.
inline constexpr const char* kLogFile = ".keelcert-agent/logs/debug.log";

}  // namespace config
