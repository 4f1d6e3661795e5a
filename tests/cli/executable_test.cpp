// Runs the built executable as a user would: a temporary home and working directory, no
// terminal or a pseudo-terminal.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "support/child.hpp"
#include "support/run_agent.hpp"
#include "support/temp_dir.hpp"

namespace {

using testing_support::AgentEnv;
using testing_support::Mode;
using testing_support::ReadFile;
using testing_support::RunAgent;
using testing_support::RunAgentOnTerminal;
using testing_support::TempDir;
using testing_support::WriteFile;

struct Account {
  TempDir home;
  AgentEnv env{.WorkDir = home.path(), .Vars = {{"HOME", home.path()}}};
  std::string ConfigDir() const { return home / ".keelcert-agent"; }
  std::string ConfigFile() const { return home / ".keelcert-agent/manager.json"; }
};

// Under umask 077, as on hardened accounts, the folder still gets the mode start-up gives it.
TEST(Executable, VersionPreparesTheCredentialFile) {
  Account account;
  const mode_t previous = ::umask(077);
  const auto run = RunAgent({"--version"}, account.env);
  ::umask(previous);
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Stdout, "manager version " KEELCERT_VERSION "\n");
  EXPECT_EQ(ReadFile(account.ConfigFile()), "{}");
  EXPECT_EQ(Mode(account.ConfigDir()), 0755u);
  EXPECT_EQ(Mode(account.ConfigFile()), 0600u);
}

TEST(Executable, ExistingCredentialFileIsLeftUntouched) {
  Account account;
  ASSERT_EQ(RunAgent({"-v"}, account.env).ExitCode, 0);
  WriteFile(account.ConfigFile(), "not even json");
  ::chmod(account.ConfigFile().c_str(), 0640);
  EXPECT_EQ(RunAgent({"-v"}, account.env).ExitCode, 0);
  EXPECT_EQ(ReadFile(account.ConfigFile()), "not even json");
  EXPECT_EQ(Mode(account.ConfigFile()), 0640u);
}

TEST(Executable, FailureWithoutTerminalIsOneJsonLineAndStatusZero) {
  Account account;
  const auto run = RunAgent({"register"}, account.env);
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Stdout, "{\"error\": \"Error: required flag(s) \\\"token\\\", \\\"url\\\" not set\"}\n");
  EXPECT_EQ(run.Stderr, "");
  // Without a terminal the log goes to a file under the working directory.
  const std::string log = ReadFile(account.home / ".keelcert-agent/logs/debug.log");
  EXPECT_NE(log.find("level=error msg=\"Error executing CLI: required flag(s)"), std::string::npos) << log;
}

TEST(Executable, FailureOnTerminalIsThePlainLine) {
  Account account;
  const auto run = RunAgentOnTerminal({"register"}, account.env);
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_NE(run.Stdout.find("Usage:\n  manager register [flags]"), std::string::npos) << run.Stdout;
  EXPECT_NE(run.Stdout.find("\nError: required flag(s) \"token\", \"url\" not set\n"), std::string::npos) << run.Stdout;
  EXPECT_EQ(run.Stdout.find("{\"error\""), std::string::npos);
}

TEST(Executable, LogFilesFollowTheWorkingDirectory) {
  Account account;
  TempDir elsewhere;
  AgentEnv env = account.env;
  env.WorkDir = elsewhere.path();
  RunAgent({"cron"}, account.env);
  RunAgent({"cron", "ignored-word"}, env);
  EXPECT_NE(ReadFile(account.home / ".keelcert-agent/logs/debug.log"), "");
  EXPECT_NE(ReadFile(elsewhere / ".keelcert-agent/logs/debug.log"), "");
}

TEST(Executable, NoArgumentsPrintsHelp) {
  Account account;
  const auto run = RunAgent({}, account.env);
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Stdout.rfind("Manager CLI allows you to register tokens", 0), 0u);
  EXPECT_NE(run.Stdout.find("  inspect-panel inspect current environment\n"), std::string::npos);
}

// The odd wording ("ann") is the fixed help text; it must not be corrected.
TEST(Executable, UninstallHelpKeepsItsFixedWording) {
  Account account;
  const auto run = RunAgent({"uninstall", "--help"}, account.env);
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Stdout.rfind("[DANGER ZONE]: Uninstalls the certificate manager ann all its components.\n", 0), 0u)
      << run.Stdout;
}

// Under cron nobody would learn that renewals stopped: one line on standard error says why.
TEST(Executable, UnpreparableHomeEndsWithOneLineOnStandardErrorAndStatusOne) {
  Account account;
  WriteFile(account.home / "file", "");
  AgentEnv env = account.env;
  env.Vars["HOME"] = account.home / "file\x1b[2J";
  WriteFile(account.home / "file\x1b[2J", "");
  const auto run = RunAgent({"--version"}, env);
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Stdout, "");
  EXPECT_TRUE(run.Stderr.starts_with("Error: Failed to create config directory: ")) << run.Stderr;
  EXPECT_EQ(std::count(run.Stderr.begin(), run.Stderr.end(), '\n'), 1) << run.Stderr;
  EXPECT_TRUE(run.Stderr.ends_with("\n"));
  EXPECT_EQ(run.Stderr.find('\x1b'), std::string::npos) << "no terminal sequence from the environment";
}

// A full disk on a fresh account: start-up fails, saying why, and leaves no empty credential
// file that would stop every later registration.
TEST(Executable, FullDiskAtStartUpLeavesNoEmptyCredentialFile) {
  Account account;
  const auto failures = testing_support::InSmallFileSystem(account.home.path(), 64 * 1024, [&]() -> std::string {
    testing_support::FillUp(account.home.path());
    std::string failures;
    const auto full = RunAgent({"--version"}, account.env);
    if (full.ExitCode != 1) failures += "status " + std::to_string(full.ExitCode) + "; ";
    if (!full.Stderr.starts_with("Error: Failed to create config file: ")) failures += "stderr: " + full.Stderr + "; ";
    if (Mode(account.ConfigFile()) != 0) failures += "a credential file of " + ReadFile(account.ConfigFile()) + "; ";
    std::filesystem::remove(account.home / "filler");
    const auto later = RunAgent({"register", "--token", "t", "--url", "https://127.0.0.1:9/api"}, account.env);
    if (later.Stdout.find("failed to read config file") != std::string::npos) failures += "later: " + later.Stdout;
    return failures;
  });
  if (!failures) GTEST_SKIP() << "needs root to mount a small file system";
  EXPECT_EQ(*failures, "");
}

// A credential file of 0 bytes holds no credentials: registration starts over it; the other
// commands still say the file cannot be read.
TEST(Executable, EmptyCredentialFileIsAFreshAccountOnlyToRegister) {
  Account account;
  ASSERT_EQ(RunAgent({"-v"}, account.env).ExitCode, 0);
  WriteFile(account.ConfigFile(), "");
  const auto info = RunAgent({"info"}, account.env);
  EXPECT_NE(info.Stdout.find("failed to read config file: "), std::string::npos) << info.Stdout;
  EXPECT_EQ(ReadFile(account.ConfigFile()), "");

  const auto registered = RunAgent({"register", "--token", "t", "--url", "https://127.0.0.1:9/api"}, account.env);
  EXPECT_EQ(registered.Stdout.find("failed to read config file"), std::string::npos) << registered.Stdout;
  EXPECT_NE(registered.Stdout.find("no supported control panel detected"), std::string::npos) << registered.Stdout;
  EXPECT_EQ(ReadFile(account.ConfigFile()).substr(0, 1), "{");
  EXPECT_EQ(Mode(account.ConfigFile()), 0600u);
}

TEST(Executable, ConfigFlagStillPreparesTheDefaultFile) {
  Account account;
  RunAgent({"info", "--config", account.home / "other/x.json"}, account.env);
  EXPECT_EQ(ReadFile(account.ConfigFile()), "{}");
}

TEST(Executable, InfoOnAFreshAccountStopsAtTheMissingUrl) {
  Account account;
  const auto run = RunAgent({"info"}, account.env);
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Stdout, "Error: Could not get vendor URL\n{\"error\": \"Error: vendor url not found\"}\n");
  // Close rewrote the file: the start-up defaults are in it, and it stays private.
  const std::string written = ReadFile(account.ConfigFile());
  EXPECT_NE(written.find("\"defaultcountryname\": \"US\""), std::string::npos) << written;
  EXPECT_NE(written.find("\"url\": \"https://localhost/api/v1/certdesk/\""), std::string::npos) << written;
  EXPECT_EQ(Mode(account.ConfigFile()), 0600u);
}

TEST(Executable, InfoAfterRegistrationListsWhatIsStored) {
  Account account;
  ASSERT_EQ(RunAgent({"-v"}, account.env).ExitCode, 0);
  WriteFile(account.ConfigFile(),
            R"({"vendor":{"url":"https://p.example/api","credentials":"tok"},"panel":{"credentials":"cp"}})");
  const auto run = RunAgent({"info"}, account.env);
  EXPECT_EQ(run.Stdout,
            "Vendor URL: https://p.example/api\nControl panel credentials found\nVendor credentials found\n"
            "Manager is ready\nLast run: none yet\n");
  const auto on_terminal = RunAgentOnTerminal({"info", "--config", account.home / "missing/dir/x.json"}, account.env);
  EXPECT_NE(on_terminal.Stdout.find("\u274C Could not get vendor URL\n"), std::string::npos) << on_terminal.Stdout;
  EXPECT_NE(on_terminal.Stdout.find("Error: vendor url not found\n"), std::string::npos);
}

}  // namespace

namespace {

// Outside text carrying line breaks, a clipboard-write sequence, a bell, an 8-bit CSI and a
// Unicode line separator: on a terminal and on a plain output it stays on its line, drives
// nothing, and the error object remains the only JSON line.
TEST(Executable, OutsideTextCannotBreakLinesOrDriveTheTerminal) {
  Account account;
  ASSERT_EQ(RunAgent({"-v"}, account.env).ExitCode, 0);
  WriteFile(account.ConfigFile(),
            R"({"vendor":{"url":"https://x\r\n{\"message\":\"forged\"}\u001b]52;c;ZXZpbA==\u0007\u009b2J\u2028end",)"
            R"("credentials":"tok"}})");
  const auto plain = RunAgent({"info"}, account.env);
  const auto on_terminal = RunAgentOnTerminal({"info"}, account.env);
  for (const std::string& out : {plain.Stdout, on_terminal.Stdout}) {
    SCOPED_TRACE(out);
    for (const char* raw : {"\x1b", "\x07", "\r\n{", "\xc2\x9b", "\xe2\x80\xa8"}) {
      EXPECT_EQ(out.find(raw), std::string::npos) << "raw " << testing::PrintToString(std::string(raw));
    }
    EXPECT_NE(out.find("Vendor URL: https://x\\r\\n{\"message\":\"forged\"}\\x1b]52;c;ZXZpbA==\\a\\u009b2J\\u2028end"),
              std::string::npos);
  }
  const std::string& text = plain.Stdout;
  std::size_t json_lines = 0;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    if (text[start] == '{') ++json_lines;
    start = end == std::string::npos ? text.size() : end + 1;
  }
  EXPECT_EQ(json_lines, 1u);
  EXPECT_TRUE(text.ends_with("}\n"));
}

}  // namespace

namespace {

// A job started from a folder others can write (/tmp, a shared folder): whatever another user
// planted there, the log is never written through a link nor into a folder that is not the
// account's alone. The run goes on, says so once on standard error, and standard output keeps
// only what callers parse.
TEST(Executable, LogIsNotWrittenWhereAnotherUserCouldPointIt) {
  struct Case {
    const char* name;
    std::function<void(const std::string& shared, const std::string& victim)> plant;
    bool needs_root;
  } cases[] = {
      {"the log file is a link",
       [](const std::string& shared, const std::string& victim) {
         std::filesystem::create_directories(shared + "/.keelcert-agent/logs");
         std::filesystem::create_symlink(victim, shared + "/.keelcert-agent/logs/debug.log");
       },
       false},
      {"the agent's folder is a link",
       [](const std::string& shared, const std::string& victim) {
         const std::string logs = std::filesystem::path(victim).parent_path().string();
         std::filesystem::create_symlink(std::filesystem::path(logs).parent_path(), shared + "/.keelcert-agent");
       },
       false},
      {"others can write the log folder",
       [](const std::string& shared, const std::string&) {
         std::filesystem::create_directories(shared + "/.keelcert-agent/logs");
         ::chmod((shared + "/.keelcert-agent/logs").c_str(), 0777);
       },
       false},
      {"the log folder is someone else's",
       [](const std::string& shared, const std::string&) {
         std::filesystem::create_directories(shared + "/.keelcert-agent/logs");
         (void)::chown((shared + "/.keelcert-agent/logs").c_str(), 12345, 12345);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_root && ::geteuid() != 0) continue;
    Account account;
    TempDir shared;
    ::chmod(shared.path().c_str(), 01777);
    // The account's own file that a planted link points at, in a folder laid out like a log's.
    std::filesystem::create_directories(account.home / "public_html/logs");
    const std::string victim = account.home / "public_html/logs/debug.log";
    WriteFile(victim, "Require all denied\n");
    c.plant(shared.path(), victim);
    AgentEnv env = account.env;
    env.WorkDir = shared.path();
    const auto run = RunAgent({"cron"}, env);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(ReadFile(victim), "Require all denied\n");
    EXPECT_EQ(run.Stdout.find("level="), std::string::npos) << run.Stdout;
    EXPECT_TRUE(run.Stdout.ends_with("\"}\n")) << run.Stdout;
    EXPECT_TRUE(run.Stderr.starts_with("keelcert-agent: not writing the log: ")) << run.Stderr;
    EXPECT_TRUE(run.Stderr.ends_with("; this run goes on without it\n")) << run.Stderr;
    EXPECT_EQ(std::count(run.Stderr.begin(), run.Stderr.end(), '\n'), 1) << run.Stderr;
  }
}

}  // namespace
