#include "adapters/cron/crontab_manager.hpp"

#include <gtest/gtest.h>

#include "support/fake_crontab.hpp"

namespace adapters::cron {
namespace {

using testing_support::FakeCrontab;

constexpr const char* kAgent = "/home/u/bin/keelcert-agent cron";

TEST(CrontabManager, ListKeepsEveryLineAndAnUnterminatedLastOne) {
  FakeCrontab crontab;
  crontab.SetTable("# comment\nMAILTO=\"\"\n\n5 * * * * /usr/bin/backup");
  const auto lines = CronManager().ListJobs();
  ASSERT_TRUE(lines.has_value()) << lines.error().text();
  EXPECT_EQ(*lines, (std::vector<std::string>{"# comment", "MAILTO=\"\"", "", "5 * * * * /usr/bin/backup"}));
}

TEST(CrontabManager, AddReplacesTheAgentsJobInPlaceOrAppends) {
  FakeCrontab crontab;
  crontab.SetTable(
      "1 1 * * * other\n0 * * * * /home/u/bin/keelcert-agent cron\nx\n0 0 * * * /home/u/bin/keelcert-agent cron\n");
  ASSERT_TRUE(CronManager().AddJob("30 * * * *", kAgent));
  EXPECT_EQ(crontab.Table(), "1 1 * * * other\n30 * * * * /home/u/bin/keelcert-agent cron\nx\n")
      << "one job of the agent, where the first one was";

  crontab.SetTable("1 1 * * * other");
  ASSERT_TRUE(CronManager().AddJob("30 * * * *", kAgent));
  EXPECT_EQ(crontab.Table(), "1 1 * * * other\n30 * * * * /home/u/bin/keelcert-agent cron\n");
}

// Lines that only look like the agent's job: each stays byte for byte, on adding and on
// removing.
TEST(CrontabManager, OnlyAJobLineWithExactlyTheAgentsCommandIsTheAgents) {
  const std::string others =
      "# runs 30 * * * * /home/u/bin/keelcert-agent cron\n"
      "#30 * * * * /home/u/bin/keelcert-agent cron\n"
      "  # 30 * * * * /home/u/bin/keelcert-agent cron\n"
      "0 3 * * * /opt/x/home/u/bin/keelcert-agent cron\n"
      "0 3 * * * nice /home/u/bin/keelcert-agent cron\n"
      "30 * * * * /home/u/bin/keelcert-agent cron --other\n"
      "CMD=30 * * * * /home/u/bin/keelcert-agent cron\n"
      "SHELL=/bin/sh /home/u/bin/keelcert-agent cron\n"
      "\t\n";
  FakeCrontab crontab;
  crontab.SetTable(others);
  ASSERT_TRUE(CronManager().RemoveJob(kAgent));
  EXPECT_EQ(crontab.Table(), others);
  ASSERT_TRUE(CronManager().AddJob("30 * * * *", kAgent));
  EXPECT_EQ(crontab.Table(), others + "30 * * * * /home/u/bin/keelcert-agent cron\n");

  crontab.SetTable(others + "@hourly /home/u/bin/keelcert-agent cron\n 15\t*  * * * /home/u/bin/keelcert-agent cron\n");
  ASSERT_TRUE(CronManager().RemoveJob(kAgent));
  EXPECT_EQ(crontab.Table(), others);
}

TEST(CrontabManager, RemoveDropsOnlyTheAgentsJobs) {
  FakeCrontab crontab;
  crontab.SetTable(
      "30 * * * * /home/u/bin/keelcert-agent cron\n0 3 * * * /usr/bin/other cron\n"
      "15 * * * * /home/u/bin/keelcert-agent cron\n");
  ASSERT_TRUE(CronManager().RemoveJob(kAgent));
  EXPECT_EQ(crontab.Table(), "0 3 * * * /usr/bin/other cron\n");
}

TEST(CrontabManager, AccountWithoutCrontabStartsFromAnEmptyTable) {
  FakeCrontab crontab;
  ASSERT_TRUE(CronManager().AddJob("30 * * * *", kAgent));
  EXPECT_EQ(crontab.Table(), "30 * * * * /home/u/bin/keelcert-agent cron\n");
}

TEST(CrontabManager, FailingListWritesNothing) {
  FakeCrontab crontab("crontab: cannot read table");
  for (const auto& result : {CronManager().AddJob("30 * * * *", kAgent), CronManager().RemoveJob("keep")}) {
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().text(), "failed to list cron jobs: exit status 1");
  }
  EXPECT_EQ(crontab.Table(), "");
}

}  // namespace
}  // namespace adapters::cron
