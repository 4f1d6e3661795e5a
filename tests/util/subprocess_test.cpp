#include "util/subprocess.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "support/temp_dir.hpp"

namespace util {
namespace {

using Clock = std::chrono::steady_clock;

// True once no live process has this id (a zombie waiting for its reaper counts as gone).
bool ProcessGone(const std::string& pid) {
  for (int i = 0; i < 100; ++i) {
    const std::string stat = testing_support::ReadFile("/proc/" + pid + "/stat");
    if (stat.empty() || stat.find(") Z ") != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST(RunProcess, CancelKillsTheChildAndWhatItStarted) {
  testing_support::TempDir dir;
  const std::string pid_file = dir / "pid";
  auto token = CancelToken::WithCancel();
  ASSERT_TRUE(token);
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    token->Cancel();
  });
  const auto start = Clock::now();
  // The grandchild keeps both pipes open: only killing the whole group ends the call early.
  auto out = RunProcess({"/bin/sh", "-c", "echo started; sleep 30 & echo $! > " + pid_file + "; wait"}, {}, *token);
  canceller.join();
  ASSERT_TRUE(out) << out.error().text();
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
  EXPECT_TRUE(out->Cancelled);
  EXPECT_EQ(out->Signal, SIGKILL);
  EXPECT_EQ(DescribeExit(*out), "signal: killed (cancelled)");
  const std::string grandchild = testing_support::ReadFile(pid_file);
  ASSERT_FALSE(grandchild.empty());
  EXPECT_TRUE(ProcessGone(grandchild.substr(0, grandchild.find('\n'))));
}

TEST(RunProcess, FiredTokenStartsNothing) {
  testing_support::TempDir dir;
  auto token = CancelToken::WithCancel();
  ASSERT_TRUE(token);
  token->Cancel();
  EXPECT_TRUE(token->Cancelled());
  auto out = RunProcess({"/bin/sh", "-c", "touch " + dir / "ran"}, {}, *token);
  EXPECT_FALSE(out);
  EXPECT_EQ(testing_support::Mode(dir / "ran"), 0u);
}

TEST(RunProcess, EmptyInputAndBothStreamsDrainedTogether) {
  auto token = CancelToken::WithCancel();
  ASSERT_TRUE(token);
  // 1 MiB on standard error before anything on standard output would stall a reader that
  // drained one pipe after the other; `cat` must see end of input at once.
  auto out = RunProcess({"/bin/sh", "-c", "head -c 1048576 /dev/zero >&2; cat; echo done; exit 3"}, {}, *token);
  ASSERT_TRUE(out) << out.error().text();
  EXPECT_EQ(out->Stdout, "done\n");
  EXPECT_EQ(out->Stderr.size(), 1048576u);
  EXPECT_EQ(out->ExitCode, 3);
  EXPECT_FALSE(out->Cancelled);
  EXPECT_EQ(DescribeExit(*out), "exit status 3");
}

TEST(RunProcess, ReportsASignalByName) {
  auto out = RunProcess({"/bin/sh", "-c", "kill -TERM $$"});
  ASSERT_TRUE(out);
  EXPECT_EQ(out->Signal, SIGTERM);
  EXPECT_EQ(out->ExitCode, 128 + SIGTERM);
  EXPECT_EQ(DescribeExit(*out), "signal: terminated");
}

TEST(RunProcess, DeadlineKillsTheChildAndWhatItStarted) {
  struct Case {
    const char* name;
    const char* script;  // writes the pid of a process that would outlive the deadline to $1
  } cases[] = {
      {"a grandchild holds the pipes", "sleep 30 & echo $! > \"$1\"; wait"},
      {"the child closed its pipes and runs on", "echo $$ > \"$1\"; exec sleep 30 >&- 2>&-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir dir;
    const std::string pid_file = dir / "pid";
    const auto start = Clock::now();
    auto out = RunProcess({"/bin/sh", "-c", c.script, "sh", pid_file},
                          ProcessOptions{.Deadline = std::chrono::milliseconds(300), .Name = "slow tool"});
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().text(), "slow tool timed out after 0.3 s");
    const std::string pid = testing_support::ReadFile(pid_file);
    ASSERT_FALSE(pid.empty());
    EXPECT_TRUE(ProcessGone(pid.substr(0, pid.find('\n'))));
  }
}

TEST(RunProcess, OutputBeyondTheLimitKillsTheChild) {
  struct Case {
    const char* script;
    std::size_t limit;
    const char* expected;
  } cases[] = {
      {"exec yes", 65536, "sh wrote more than 65536 bytes to standard output"},
      {"exec yes >&2", std::size_t{1} << 20, "sh wrote more than 1 MiB to standard error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    auto out = RunProcess({"/bin/sh", "-c", c.script}, ProcessOptions{.OutputLimit = c.limit});
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().text(), c.expected);
  }
  auto within = RunProcess({"/bin/sh", "-c", "head -c 65536 /dev/zero"}, ProcessOptions{.OutputLimit = 65536});
  ASSERT_TRUE(within) << within.error().text();
  EXPECT_EQ(within->Stdout.size(), 65536u);
}

// A request the kernel refuses to pass (one argument over 128 KiB, or all of them over the
// limit, 6 MiB at most) says so with its size, never as a bare errno text.
TEST(RunProcess, RequestTooLargeForTheCommandLineSaysSo) {
  const std::size_t sizes[] = {std::size_t{200} << 10, std::size_t{8} << 20};
  for (const std::size_t size : sizes) {
    SCOPED_TRACE(size);
    // One argument of `size` bytes, or as many as it takes of 64 KiB each.
    std::vector<std::string> argv = {"/bin/true"};
    if (size < (std::size_t{1} << 20)) {
      argv.push_back(std::string(size, 'a'));
    } else {
      for (std::size_t added = 0; added < size; added += 65536) argv.push_back(std::string(65536, 'a'));
    }
    std::size_t total = 0;
    for (const std::string& arg : argv) total += arg.size() + 1;
    auto out = RunProcess(argv, ProcessOptions{.Name = "uapi SSL install_ssl"});
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().text(), "uapi SSL install_ssl: the request is too large for the command line (" +
                                      std::to_string(total) + " bytes of arguments)");
  }
}

}  // namespace
}  // namespace util
