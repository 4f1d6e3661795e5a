// info as a person or a script runs it: what is stored, then how the last run ended.

#include <gtest/gtest.h>

#include "adapters/status/status_file.hpp"
#include "support/run_agent.hpp"
#include "support/temp_dir.hpp"

namespace {

using testing_support::AgentEnv;
using testing_support::RunAgent;
using testing_support::TempDir;

TEST(InfoCommand, EndsWithOneLineOnTheLastRun) {
  TempDir home;
  const AgentEnv env{.WorkDir = home.path(), .Vars = {{"HOME", home.path()}}};
  RunAgent({"-v"}, env);
  const std::string dir = home / ".keelcert-agent";
  testing_support::WriteFile(
      dir + "/manager.json",
      R"({"vendor":{"url":"https://p.example/api","credentials":"tok"},"panel":{"credentials":""}})");
  const std::string stored =
      "Vendor URL: https://p.example/api\nControl panel credentials found\n"
      "Vendor credentials found\nManager is ready\n";

  EXPECT_EQ(RunAgent({"info"}, env).Stdout, stored + "Last run: none yet\n");

  const auto at = [](const char* text) { return *util::Instant::Parse(text); };
  ASSERT_TRUE(adapters::status::StatusFile(dir + "/status.json")
                  .Write({.Started = at("2026-12-18T11:30:00Z"),
                          .Finished = at("2026-12-18T11:30:09Z"),
                          .Outcome = core::models::RunOutcome::Failed,
                          .Failure = core::models::Error{"refused", ""},
                          .Domains = {{.Domain = "a.example"},
                                      {.Domain = "b.example\x1b[2J", .Failure = core::models::Error{"refused", ""}}}}));

  EXPECT_EQ(RunAgent({"info"}, env).Stdout,
            stored + "Last run: 2026-12-18T11:30:09Z, failed; domains with a problem: b.example\\x1b[2J\n");
}

}  // namespace
