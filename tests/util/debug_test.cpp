/*
 * Gives comma-separated lists to DebugSwitches::Parse and asks the result, through IsOn, which of
 * three named switches are on.
 */
#include "util/debug.hpp"

#include <gtest/gtest.h>

namespace util {
namespace {

struct Case {
  const char* value;
  bool panel;
  bool vendor;
  bool logging;
};

// Only the text before an item's first '=' is matched, so "z-debug-logging=0" still turns logging
// on. Case and spaces count, a repeat is harmless, and a name that merely begins with a switch's
// name is ignored.
TEST(DebugSwitches, ParsesItemsByNameBeforeFirstEquals) {
  const Case cases[] = {
      {"", false, false, false},
      {"unrelated,,z-debug-logging", false, false, true},
      {"z-debug-vendor-client=1,z-debug-panel-client=1", true, true, false},
      {"z-debug-logging=0", false, false, true},
      {"z-debug-logging=1=2,z-debug-logging", false, false, true},
      {"Z-DEBUG-LOGGING", false, false, false},
      {" z-debug-logging", false, false, false},
      {"z-debug-loggingx=1,x=z-debug-logging", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const DebugSwitches switches = DebugSwitches::Parse(c.value);
    EXPECT_EQ(switches.IsOn(kSwitchPanelClient), c.panel);
    EXPECT_EQ(switches.IsOn(kSwitchVendorClient), c.vendor);
    EXPECT_EQ(switches.IsOn(kSwitchLogging), c.logging);
  }
}

}  // namespace
}  // namespace util
