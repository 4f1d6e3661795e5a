/*
 * Runs the agent's cron job through a real shell, from install to uninstall, for directory names
 * full of characters that cron or the shell treats specially. The line that CronManager writes is
 * decoded as cron would do it, executed, and then removed again.
 */
#include "core/services/cron_command.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "adapters/cron/crontab_manager.hpp"
#include "support/fake_crontab.hpp"
#include "support/temp_dir.hpp"
#include "util/subprocess.hpp"

namespace core::services {
namespace {

using testing_support::TempDir;

// The command of a crontab line as cron hands it to the shell: after the five schedule
// fields, \% stands for %, and the first other % ends the command (the rest becomes
// standard input). Every other backslash stays.
std::string CommandAsCronRunsIt(const std::string& line) {
  std::size_t pos = 0;
  // Expects single spaces between the fields: in "30 * * * * cmd" pos moves through 3, 5, 7 and 9
  // to 11, where the command starts.
  for (int field = 0; field < 5; ++field) pos = line.find(' ', pos) + 1;
  std::string command;
  bool escaped = false;
  for (char c : line.substr(pos)) {
    if (escaped) {
      escaped = false;
      if (c == '%') {
        // The backslash was already appended, so it is overwritten. After two backslashes the
        // second one clears the flag, and a following % ends the command.
        command.back() = '%';
        continue;
      }
    } else if (c == '%') {
      break;
    } else if (c == '\\') {
      escaped = true;
    }
    command += c;
  }
  return command;
}

TEST(AgentCronCommand, JobLineRunsTheAgentFromAnyPathAndUninstallFindsIt) {
  const char* const dirs[] = {"plain", "b%in", "100%%", "my tools%", "a\\%b", "it's %s", "\\\\%%\\"};
  for (const char* dir : dirs) {
    SCOPED_TRACE(dir);
    TempDir root;
    const std::string executable = root / std::string(dir) + "/keelcert-agent";
    std::filesystem::create_directories(std::filesystem::path(executable).parent_path());
    testing_support::WriteFile(executable, "#!/bin/sh\nprintf 'ran:%s\\n' \"$*\"\n");
    ASSERT_EQ(::chmod(executable.c_str(), 0755), 0);

    testing_support::FakeCrontab crontab;
    adapters::cron::CronManager manager;
    ASSERT_TRUE(manager.AddJob(kCronSchedule, AgentCronCommand(executable)));
    std::string line = crontab.Table();
    ASSERT_TRUE(line.ends_with("\n"));
    line.pop_back();
    if (std::string(dir).find('%') != std::string::npos) {
      EXPECT_NE(line.find("\\%"), std::string::npos) << line;
    }

    auto ran = util::RunProcess({"/bin/sh", "-c", CommandAsCronRunsIt(line)});
    ASSERT_TRUE(ran) << ran.error().text();
    EXPECT_EQ(ran->Stdout, "ran:cron\n") << line << "\n" << ran->Stderr;

    // The command is built anew from the path, as an uninstall has to do, and must still match the
    // stored line.
    ASSERT_TRUE(manager.RemoveJob(AgentCronCommand(executable)));
    EXPECT_EQ(crontab.Table(), "");
  }
}

}  // namespace
}  // namespace core::services
