#pragma once

#include <map>
#include <string>
#include <string_view>

namespace util {

inline constexpr const char* kDebugEnvVariable = "KEELCERT_DEBUG";
inline constexpr const char* kSwitchPanelClient = "panel.client.debug";
inline constexpr const char* kSwitchVendorClient = "vendor.client.debug";
inline constexpr const char* kSwitchLogging = "logging.debug";

// Switch name to on/off, filled once at start-up from the debug-settings variable.
class DebugSwitches {
 public:
  // Comma-separated items; an item's name is what stands before its first "=".
  static DebugSwitches Parse(std::string_view value);

  bool IsOn(std::string_view switch_name) const;

 private:
  std::map<std::string, bool, std::less<>> switches_;
};

// Reads the environment into the process-wide switch set.
void InitDebugSwitches();
bool DebugLogging();

}  // namespace util
