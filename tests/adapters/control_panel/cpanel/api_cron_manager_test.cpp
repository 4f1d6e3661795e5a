#include "adapters/control_panel/cpanel/api_cron_manager.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fakes/fake_user_api.hpp"
#include "support/log_capture.hpp"

namespace adapters::control_panel::cpanel {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
namespace records = uapi::records;

constexpr const char* kAgent = "/home/u/bin/keelcert-agent cron";

records::CronJob Job(std::int64_t line, const std::string& command) {
  return {.Minute = "30", .Hour = "*", .Day = "*", .Month = "*", .Weekday = "*", .LineKey = line, .Command = command};
}

class ApiCronManagerTest : public ::testing::Test {
 protected:
  std::shared_ptr<fakes::FakeUserAPI> api = std::make_shared<fakes::FakeUserAPI>();
  CronManager manager{api};
};

TEST_F(ApiCronManagerTest, ListsJobsAsCrontabLines) {
  api->jobs = std::vector<records::CronJob>{Job(1, kAgent),
                                            {.Minute = "0",
                                             .Hour = "3",
                                             .Day = "1",
                                             .Month = "*/2",
                                             .Weekday = "mon",
                                             .LineKey = 2,
                                             .Command = "backup --all"}};
  EXPECT_THAT(*manager.ListJobs(),
              ElementsAre("30 * * * * /home/u/bin/keelcert-agent cron", "0 3 1 */2 mon backup --all"));

  api->jobs = std::unexpected(util::Err::Make("listcron failed"));
  EXPECT_EQ(manager.ListJobs().error().text(), "listcron failed");
}

TEST_F(ApiCronManagerTest, AddsWithoutLookingForAnExistingLine) {
  api->jobs = std::vector<records::CronJob>{Job(1, kAgent)};
  ASSERT_TRUE(manager.AddJob("30 * * * *", kAgent));
  ASSERT_TRUE(manager.AddJob("30 * * * *", kAgent));
  ASSERT_EQ(api->addedJobs.size(), 2u);
  for (const records::CronJob& added : api->addedJobs) {
    EXPECT_EQ(added.String(), "30 * * * * /home/u/bin/keelcert-agent cron");
    EXPECT_EQ(added.LineKey, 0);
  }
  EXPECT_THAT(api->calls, ElementsAre("AddJob", "AddJob"));

  const auto bad = manager.AddJob("30 * * *", kAgent);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text(), "invalid cron expression, expected 5 parts: 30 * * *");
  EXPECT_EQ(api->addedJobs.size(), 2u);

  api->addJobResult = std::unexpected(util::Err::Make("add_line failed"));
  EXPECT_EQ(manager.AddJob("30 * * * *", kAgent).error().text(), "add_line failed");
}

TEST_F(ApiCronManagerTest, RemovesOnlyTheFirstJobWithExactlyTheCommand) {
  api->jobs =
      std::vector<records::CronJob>{Job(3, "/usr/bin/other-keelcert-agent cron"), Job(5, kAgent), Job(7, kAgent)};
  ASSERT_TRUE(manager.RemoveJob(kAgent));
  ASSERT_EQ(api->removedJobs.size(), 1u);
  EXPECT_EQ(api->removedJobs[0].LineKey, 5);
  EXPECT_EQ(api->removedJobs[0].Command, kAgent);

  api->removeJobResult = std::unexpected(util::Err::Make("remove_line failed"));
  EXPECT_EQ(manager.RemoveJob(kAgent).error().text(), "remove_line failed");
}

TEST_F(ApiCronManagerTest, MissingJobIsOnlyAWarning) {
  testing_support::LogCapture log;
  api->jobs = std::vector<records::CronJob>{Job(3, "/usr/bin/other cron")};
  ASSERT_TRUE(manager.RemoveJob(kAgent));
  EXPECT_THAT(api->removedJobs, IsEmpty());
  EXPECT_THAT(log.Text(), HasSubstr("level=warning msg=\"Cron jon /home/u/bin/keelcert-agent cron was not found\""));

  api->jobs = std::unexpected(util::Err::Make("listcron failed"));
  EXPECT_EQ(manager.RemoveJob(kAgent).error().text(), "listcron failed");
  EXPECT_THAT(api->removedJobs, IsEmpty());
}

}  // namespace
}  // namespace adapters::control_panel::cpanel
