/*
 * Follows FindTool through two directories searched in order while the tool is in neither, then
 * runnable only in the second, then runnable in both.
 */
#include "adapters/control_panel/cpanel/uapi/cli/tool_paths.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace adapters::control_panel::cpanel::uapi::cli {
namespace {

using testing_support::TempDir;

// /usr/bin first, cPanel's own directory where a cage hides the links; a file that cannot be
// run does not count.
TEST(FindTool, TakesTheFirstDirectoryThatHoldsAnExecutableTool) {
  TempDir usr_bin;
  TempDir cpanel_bin;
  const std::string dirs_text[] = {usr_bin.path(), cpanel_bin.path()};
  // These views point into dirs_text, which has to outlive them.
  const std::string_view dirs[] = {dirs_text[0], dirs_text[1]};
  // Created before the lookups so that the line naming the chosen path is captured.
  testing_support::LogCapture log;

  EXPECT_EQ(FindTool("uapi", dirs), usr_bin / "uapi") << "none there: the usual place is named";

  testing_support::WriteFile(cpanel_bin / "uapi", "#!/bin/sh\n");
  ::chmod((cpanel_bin / "uapi").c_str(), 0755);
  testing_support::WriteFile(usr_bin / "uapi", "not a program");
  ::chmod((usr_bin / "uapi").c_str(), 0644);
  EXPECT_EQ(FindTool("uapi", dirs), cpanel_bin / "uapi");
  EXPECT_NE(log.Text().find("Using cPanel tool " + cpanel_bin / "uapi"), std::string::npos) << log.Text();

  ::chmod((usr_bin / "uapi").c_str(), 0755);
  // Only the file mode changed since the last lookup, so an answer remembered from that call would
  // fail here.
  EXPECT_EQ(FindTool("uapi", dirs), usr_bin / "uapi");
}

}  // namespace
}  // namespace adapters::control_panel::cpanel::uapi::cli
