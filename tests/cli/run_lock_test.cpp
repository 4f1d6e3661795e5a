// One certificate run at a time per credential file: the built agent against a real second
// process that holds the run lock.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "support/run_agent.hpp"
#include "support/temp_dir.hpp"
#include "util/fs.hpp"
#include "util/json.hpp"

namespace {

using testing_support::AgentEnv;
using testing_support::ReadFile;
using testing_support::RunAgent;
using testing_support::TempDir;
using testing_support::WriteFile;

// A process of its own that takes the lock and keeps it until it is killed.
class LockHolder {
 public:
  explicit LockHolder(const std::string& path) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      auto lock = util::GlobalFs().TryLock(path, 0600);
      const char held = lock && *lock ? '1' : '0';
      if (::write(ready[1], &held, 1) != 1 || held != '1') ::_exit(1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char held = '0';
    held_ = pid_ > 0 && ::read(ready[0], &held, 1) == 1 && held == '1';
    ::close(ready[0]);
  }
  ~LockHolder() { Kill(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  bool held() const { return held_; }
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};

struct Account {
  TempDir home;
  AgentEnv env{.WorkDir = home.path(), .Vars = {{"HOME", home.path()}}};
  std::string ConfigFile() const { return home / ".keelcert-agent/manager.json"; }
  std::string LockFile() const { return ConfigFile() + ".lock"; }
  std::string StatusFile() const { return home / ".keelcert-agent/status.json"; }
  Account() {
    RunAgent({"-v"}, env);
    WriteFile(ConfigFile(), R"({"vendor":{"url":"https://127.0.0.1:9/api","credentials":"tok"}})");
  }
};

const std::vector<std::vector<std::string>> kChangingCommands = {
    {"cron"},
    {"register", "--token", "t", "--url", "https://127.0.0.1:9/api"},
};

TEST(RunLock, SecondRunEndsAtOnceWithACodedErrorAndChangesNothing) {
  auto commands = kChangingCommands;
  // Uninstalling under a run would let the run write the credentials back.
  commands.push_back({"uninstall", "--force"});
  for (const auto& command : commands) {
    SCOPED_TRACE(command[0]);
    Account account;
    // Should the lock fail, uninstall would remove the executable that ran it: never the build's.
    account.env.Executable = account.home / "keelcert-agent";
    std::filesystem::copy_file(KEELCERT_AGENT_BIN, account.env.Executable);
    const std::string stored = ReadFile(account.ConfigFile());
    // The holder's own status, which only it may replace.
    const std::string holders_status = R"({"version":1,"outcome":"running"})";
    WriteFile(account.StatusFile(), holders_status);
    LockHolder other_run(account.LockFile());
    ASSERT_TRUE(other_run.held());

    const auto run = RunAgent(command, account.env);

    EXPECT_EQ(run.ExitCode, 0);
    const std::string forced = command[0] == "uninstall" ? "Force uninstall flag set. Skipping confirmation.\n" : "";
    EXPECT_EQ(run.Stdout, forced +
                              "Error: Another certificate run is already in progress; nothing was changed\n"
                              "{\"message\":\"another certificate run holds " +
                              account.LockFile() + "\",\"code\":\"run.inProgress\"}\n");
    EXPECT_EQ(ReadFile(account.ConfigFile()), stored);
    EXPECT_EQ(ReadFile(account.StatusFile()), holders_status);
  }
}

TEST(RunLock, ALockLeftByAKilledRunNeverBlocks) {
  for (const auto& command : kChangingCommands) {
    SCOPED_TRACE(command[0]);
    Account account;
    LockHolder killed_run(account.LockFile());
    ASSERT_TRUE(killed_run.held());
    killed_run.Kill();

    const auto run = RunAgent(command, account.env);

    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Stdout.find("run.inProgress"), std::string::npos) << run.Stdout;
    EXPECT_NE(run.Stdout, "");
    EXPECT_EQ(testing_support::Mode(account.LockFile()), 0600u);
    // No panel here, so the run fails after taking the lock; its status says so.
    auto status = util::json::Parse(ReadFile(account.StatusFile()));
    ASSERT_TRUE(status);
    EXPECT_EQ((*status)["outcome"], "failed");
    EXPECT_EQ((*status)["agent"], KEELCERT_VERSION);
    EXPECT_TRUE((*status)["finished"].is_string());
    const std::string message = (*status)["error"]["message"];
    EXPECT_NE(message, "");
    EXPECT_NE(run.Stdout.find(message), std::string::npos) << run.Stdout;
    EXPECT_EQ(testing_support::Mode(account.StatusFile()), 0600u);
  }
}

TEST(RunLock, ReadOnlyCommandsDoNotWaitForARun) {
  Account account;
  LockHolder other_run(account.LockFile());
  ASSERT_TRUE(other_run.held());
  for (const char* command : {"report", "info"}) {
    SCOPED_TRACE(command);
    const auto run = RunAgent({command}, account.env);
    EXPECT_EQ(run.Stdout.find("run.inProgress"), std::string::npos) << run.Stdout;
  }
}

}  // namespace
