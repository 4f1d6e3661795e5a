#include "util/debug.hpp"

#include <cstdlib>
#include <memory>

#include "util/text.hpp"

namespace util {
namespace {

std::unique_ptr<const DebugSwitches> g_switches;

constexpr std::pair<std::string_view, const char*> kItems[] = {
    {"z-debug-panel-client", kSwitchPanelClient},
    {"z-debug-vendor-client", kSwitchVendorClient},
    {"z-debug-logging", kSwitchLogging},
};

}  // namespace

DebugSwitches DebugSwitches::Parse(std::string_view value) {
  DebugSwitches parsed;
  if (value.empty()) return parsed;
  for (const std::string& item : Split(value, ',')) {
    const std::string_view name = std::string_view(item).substr(0, item.find('='));
    for (const auto& [item_name, switch_name] : kItems) {
      if (name == item_name) parsed.switches_[switch_name] = true;
    }
  }
  return parsed;
}

bool DebugSwitches::IsOn(std::string_view switch_name) const {
  auto it = switches_.find(switch_name);
  return it != switches_.end() && it->second;
}

void InitDebugSwitches() {
  const char* value = std::getenv(kDebugEnvVariable);
  g_switches = std::make_unique<const DebugSwitches>(DebugSwitches::Parse(value != nullptr ? value : ""));
}

bool DebugLogging() { return g_switches != nullptr && g_switches->IsOn(kSwitchLogging); }

}  // namespace util
