// A signal ends a run cleanly: the built agent with a tool that hangs, sent what a stopping
// cron daemon, timeout or Ctrl-C sends.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>
#include <vector>

#include "support/run_agent.hpp"
#include "support/temp_dir.hpp"
#include "util/fs.hpp"

namespace {

using namespace std::chrono_literals;
using testing_support::AgentEnv;
using testing_support::AgentRun;
using testing_support::ReadFile;
using testing_support::RunAgent;
using testing_support::TempDir;
using testing_support::WriteFile;

// A `crontab` that starts a child of its own, writes the agent's pid (its parent), its own and
// the child's, and waits for ever.
constexpr const char* kHangingCrontab =
    "#!/bin/sh\n"
    "sleep 600 &\n"
    "echo \"$PPID $$ $!\" >\"$(dirname \"$0\")/pids.tmp\"\n"
    "mv \"$(dirname \"$0\")/pids.tmp\" \"$(dirname \"$0\")/pids\"\n"
    "wait\n";

// Whether the process still runs; a zombie left for its reaper does not.
bool Running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const std::size_t name_end = line.rfind(')');
  return name_end != std::string::npos && name_end + 2 < line.size() && line[name_end + 2] != 'Z';
}

bool GoneWithin(pid_t pid, std::chrono::milliseconds limit) {
  for (const auto end = std::chrono::steady_clock::now() + limit; Running(pid);) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// The disposition the agent inherits, as its parent's, for the object's lifetime.
class InheritedDisposition {
 public:
  InheritedDisposition(int signal, sighandler_t handler) : signal_(signal) {
    struct sigaction action {};
    action.sa_handler = handler;
    ::sigaction(signal, &action, &previous_);
  }
  ~InheritedDisposition() { ::sigaction(signal_, &previous_, nullptr); }
  InheritedDisposition(const InheritedDisposition&) = delete;
  InheritedDisposition& operator=(const InheritedDisposition&) = delete;

 private:
  int signal_;
  struct sigaction previous_ {};
};

// A registered account whose `uninstall` (which holds the run lock) hangs in crontab.
struct HangingUninstall {
  TempDir home;
  TempDir tools;
  AgentEnv env{.WorkDir = home.path(),
               .Vars = {{"HOME", home.path()}, {"PATH", tools.path() + ":/usr/bin:/bin"}},
               .Executable = home / "keelcert-agent"};
  std::future<AgentRun> run;
  // The agent, the tool, the tool's child.
  std::vector<pid_t> pids;

  std::string ConfigFile() const { return home / ".keelcert-agent/manager.json"; }

  void Start() {
    std::filesystem::copy_file(KEELCERT_AGENT_BIN, env.Executable);
    RunAgent({"-v"}, env);
    WriteFile(ConfigFile(), R"({"vendor":{"url":"https://127.0.0.1:9/api","credentials":"tok"}})");
    WriteFile(tools / "crontab", kHangingCrontab);
    ::chmod((tools / "crontab").c_str(), 0755);
    run = std::async(std::launch::async, [this] { return RunAgent({"uninstall", "--force"}, env); });
    for (int i = 0; i < 1000 && !std::filesystem::exists(tools / "pids"); ++i) std::this_thread::sleep_for(10ms);
    std::istringstream listed(ReadFile(tools / "pids"));
    for (pid_t pid; listed >> pid;) pids.push_back(pid);
  }

  ~HangingUninstall() {
    // What a failing agent leaves behind must not outlive the test.
    if (pids.size() == 3) ::kill(-pids[1], SIGKILL);
    if (run.valid()) run.wait();
  }
};

TEST(StopSignal, EndsTheRunWithTheToolAndItsChildAndSaysWhy) {
  const struct {
    int signal;
    const char* name;
  } cases[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A test runner started in the background may ignore it, and the agent keeps what it inherits.
    const InheritedDisposition default_action(c.signal, SIG_DFL);
    HangingUninstall account;
    account.Start();
    ASSERT_EQ(account.pids.size(), 3u);
    ASSERT_TRUE(Running(account.pids[1]));

    ASSERT_EQ(::kill(account.pids[0], c.signal), 0);
    ASSERT_EQ(account.run.wait_for(10s), std::future_status::ready);
    const AgentRun ran = account.run.get();

    // Its parent sees the signal end it, after the clean-up below.
    EXPECT_EQ(ran.Signal, c.signal);
    EXPECT_TRUE(GoneWithin(account.pids[1], 2s));
    EXPECT_TRUE(GoneWithin(account.pids[2], 2s));
    auto lock = util::GlobalFs().TryLock(account.ConfigFile() + ".lock", 0600);
    ASSERT_TRUE(lock) << lock.error().text();
    EXPECT_TRUE(lock->has_value());
    const std::string why = std::string("interrupted by ") + c.name;
    EXPECT_NE(ran.Stdout.find(why), std::string::npos) << ran.Stdout;
    const std::string log = ReadFile(account.home / ".keelcert-agent/logs/debug.log");
    EXPECT_NE(log.find("level=warning msg=\"Run ended: " + why + "\""), std::string::npos) << log;
    // The uninstall stopped where it was: the rest is kept.
    EXPECT_TRUE(std::filesystem::exists(account.ConfigFile()));
    EXPECT_TRUE(std::filesystem::exists(account.env.Executable));
  }
}

// nohup's promise holds: a hang-up the agent was started to ignore does not end it.
TEST(StopSignal, AnIgnoredHangUpStaysIgnored) {
  const InheritedDisposition ignored(SIGHUP, SIG_IGN);
  HangingUninstall account;
  account.Start();
  ASSERT_EQ(account.pids.size(), 3u);

  ASSERT_EQ(::kill(account.pids[0], SIGHUP), 0);
  EXPECT_EQ(account.run.wait_for(300ms), std::future_status::timeout);
  EXPECT_TRUE(Running(account.pids[1]));

  ASSERT_EQ(::kill(account.pids[0], SIGTERM), 0);
  ASSERT_EQ(account.run.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(account.run.get().Signal, SIGTERM);
  EXPECT_TRUE(GoneWithin(account.pids[1], 2s));
}

}  // namespace
