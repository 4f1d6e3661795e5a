#include "adapters/control_panel/cpanel/api_cron_manager.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fakes/fake_user_api.hpp"
#include "net/sha1.hpp"
#include "support/log_capture.hpp"

namespace adapters::control_panel::cpanel {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
namespace records = uapi::records;

constexpr const char* kAgent = "/home/u/bin/keelcert-agent cron";

records::CronJob Job(std::int64_t line, const std::string& command) {
  return {.Minute = "30",
          .Hour = "*",
          .Day = "*",
          .Month = "*",
          .Weekday = "*",
          .LineKey = "c5e242023f60e1bd37110687338e9e8" + std::to_string(line),
          .Line = line,
          .Command = command};
}

class ApiCronManagerTest : public ::testing::Test {
 protected:
  std::shared_ptr<fakes::FakeUserAPI> api = std::make_shared<fakes::FakeUserAPI>();
  CronManager manager{api};
};

TEST_F(ApiCronManagerTest, ListsJobsAsCrontabLines) {
  api->Reply("Cron listcron", std::vector<records::CronJob>{Job(1, kAgent),
                                                            {.Minute = "0",
                                                             .Hour = "3",
                                                             .Day = "1",
                                                             .Month = "*/2",
                                                             .Weekday = "mon",
                                                             .LineKey = "2",
                                                             .Command = "backup --all"}});
  EXPECT_THAT(*manager.ListJobs(),
              ElementsAre("30 * * * * /home/u/bin/keelcert-agent cron", "0 3 1 */2 mon backup --all"));

  api->Refuse("Cron listcron", "listcron failed");
  EXPECT_EQ(manager.ListJobs().error().text(), "listcron failed");
}

// A crontab as cPanel keeps it: a job's line key is a hash, removal names the job's number in
// the listing, and removing a line renumbers the lines after it. Without `counted`, the listing
// leaves the numbers out.
class NumberedCrontab : public fakes::FakeUserAPI {
 public:
  std::vector<std::string> lines;
  bool counted = true;

  util::Status Send(const util::CancelToken& ctx, const uapi::Call& call, const uapi::PayloadSink& payload) override {
    if (call.Is("Cron", "listcron")) Reply("Cron listcron", Listed());
    if (call.Is("Cron", "add_line")) {
      const auto arg = [&](std::string_view name) { return *uapi::calls::Argument(call, name); };
      lines.push_back(fmt::format("{} {} {} {} {} {}", arg("minute"), arg("hour"), arg("day"), arg("month"),
                                  arg("weekday"), arg("command")));
    }
    if (call.Is("Cron", "remove_line")) {
      const std::int64_t line = std::stoll(*uapi::calls::Argument(call, "line"));
      if (line < 1 || line > static_cast<std::int64_t>(lines.size())) return util::Fail("no such line");
      lines.erase(lines.begin() + (line - 1));
    }
    return FakeUserAPI::Send(ctx, call, payload);
  }

 private:
  std::vector<records::CronJob> Listed() const {
    std::vector<records::CronJob> listed;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::size_t space = lines[i].rfind("* ");
      listed.push_back({.Minute = lines[i].substr(0, lines[i].find(' ')),
                        .Hour = "*",
                        .Day = "*",
                        .Month = "*",
                        .Weekday = "*",
                        .LineKey = net::Sha1Hex(lines[i]).substr(0, 32),
                        .Line = counted ? static_cast<std::int64_t>(i + 1) : 0,
                        .Command = lines[i].substr(space + 2)});
    }
    return listed;
  }
};

TEST(ApiCronManager, AddingKeepsExactlyOneJobPerCommand) {
  struct Case {
    const char* name;
    std::vector<std::string> before;
    std::vector<std::string> after;
  } cases[] = {
      {"fresh", {"0 * * * * backup"}, {"0 * * * * backup", "30 * * * * /home/u/bin/keelcert-agent cron"}},
      {"already there", {"30 * * * * /home/u/bin/keelcert-agent cron"}, {"30 * * * * /home/u/bin/keelcert-agent cron"}},
      {"other schedule",
       {"0 * * * * /home/u/bin/keelcert-agent cron", "0 * * * * backup"},
       {"0 * * * * backup", "30 * * * * /home/u/bin/keelcert-agent cron"}},
      {"left twice by earlier versions",
       {"30 * * * * /home/u/bin/keelcert-agent cron", "0 * * * * backup", "30 * * * * /home/u/bin/keelcert-agent cron",
        "0 * * * * /opt/home/u/bin/keelcert-agent cron", "30 * * * * /home/u/bin/keelcert-agent cron"},
       {"30 * * * * /home/u/bin/keelcert-agent cron", "0 * * * * backup",
        "0 * * * * /opt/home/u/bin/keelcert-agent cron"}},
  };
  for (const bool counted : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (counted ? "" : ", listed without numbers"));
      auto table = std::make_shared<NumberedCrontab>();
      table->lines = c.before;
      table->counted = counted;
      CronManager manager{table};
      ASSERT_TRUE(manager.AddJob("30 * * * *", kAgent));
      EXPECT_EQ(table->lines, c.after);
      ASSERT_TRUE(manager.AddJob("30 * * * *", kAgent));
      EXPECT_EQ(table->lines, c.after) << "a second add changes nothing";
    }
  }
}

TEST(ApiCronManager, RemovingTakesEveryJobOfTheCommandAndNothingElse) {
  for (const bool counted : {true, false}) {
    SCOPED_TRACE(counted ? "numbered" : "listed without numbers");
    auto table = std::make_shared<NumberedCrontab>();
    table->counted = counted;
    table->lines = {"30 * * * * /home/u/bin/keelcert-agent cron", "0 * * * * backup",
                    "30 * * * * /home/u/bin/keelcert-agent cron", "30 * * * * /home/u/bin/keelcert-agent cron",
                    "30 * * * * /home/u/bin/keelcert-agent cron --other"};
    ASSERT_TRUE(CronManager{table}.RemoveJob(kAgent));
    EXPECT_THAT(table->lines, ElementsAre("0 * * * * backup", "30 * * * * /home/u/bin/keelcert-agent cron --other"));
  }
}

TEST_F(ApiCronManagerTest, FailuresOfTheTransportAndBadExpressionsComeBackUnchanged) {
  const auto bad = manager.AddJob("30 * * *", kAgent);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text(), "invalid cron expression, expected 5 parts: 30 * * *");
  EXPECT_THAT(api->calls, IsEmpty());

  api->Refuse("Cron add_line", "add_line failed");
  EXPECT_EQ(manager.AddJob("30 * * * *", kAgent).error().text(), "add_line failed");

  api->Reply("Cron listcron", std::vector{Job(3, "/usr/bin/other-keelcert-agent cron"), Job(5, kAgent)});
  api->Refuse("Cron remove_line", "remove_line failed");
  EXPECT_EQ(manager.RemoveJob(kAgent).error().text(), "remove_line failed");
  EXPECT_THAT(api->Arguments("Cron remove_line", "line"), ElementsAre("5"));

  api->Refuse("Cron listcron", "listcron failed");
  EXPECT_EQ(manager.AddJob("30 * * * *", kAgent).error().text(), "listcron failed");
  EXPECT_EQ(api->Arguments("Cron add_line", "command").size(), 1u);
}

TEST_F(ApiCronManagerTest, MissingJobIsOnlyAWarning) {
  testing_support::LogCapture log;
  api->Reply("Cron listcron", std::vector{Job(3, "/usr/bin/other cron")});
  ASSERT_TRUE(manager.RemoveJob(kAgent));
  EXPECT_THAT(api->Arguments("Cron remove_line", "line"), IsEmpty());
  EXPECT_THAT(log.Text(), HasSubstr("level=warning msg=\"Cron jon /home/u/bin/keelcert-agent cron was not found\""));

  api->Refuse("Cron listcron", "listcron failed");
  EXPECT_EQ(manager.RemoveJob(kAgent).error().text(), "listcron failed");
  EXPECT_THAT(api->Arguments("Cron remove_line", "line"), IsEmpty());
}

}  // namespace
}  // namespace adapters::control_panel::cpanel
