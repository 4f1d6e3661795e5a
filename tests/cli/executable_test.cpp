// Runs the built executable as a user would: a temporary home and working directory, no
// terminal or a pseudo-terminal.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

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

TEST(Executable, VersionPreparesTheCredentialFile) {
  Account account;
  const auto run = RunAgent({"--version"}, account.env);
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
