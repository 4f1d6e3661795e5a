#include "adapters/cron/crontab_manager.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>

#include "support/temp_dir.hpp"

namespace adapters::cron {
namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// A fake `crontab` first on the search path, keeping the table in a file beside it.
class FakeCrontab {
 public:
  explicit FakeCrontab(const char* list_failure = nullptr) {
    const std::string failure = list_failure != nullptr ? std::string("echo '") + list_failure + "' >&2; exit 1\n" : "";
    WriteFile(dir_ / "crontab",
              "#!/bin/sh\n"
              "table=\"$(dirname \"$0\")/table\"\n"
              "case \"$1\" in\n"
              "  -l) " +
                  failure +
                  "[ -f \"$table\" ] || { echo \"no crontab for tester\" >&2; exit 1; }\n"
                  "      cat \"$table\" ;;\n"
                  "  -) cat > \"$table\" ;;\n"
                  "  *) exit 2 ;;\n"
                  "esac\n");
    ::chmod((dir_ / "crontab").c_str(), 0755);
    if (const char* path = std::getenv("PATH")) saved_path_ = path;
    ::setenv("PATH", (dir_.path() + ":" + saved_path_.value_or("/usr/bin:/bin")).c_str(), 1);
  }
  ~FakeCrontab() {
    if (saved_path_) ::setenv("PATH", saved_path_->c_str(), 1);
  }

  void SetTable(const std::string& table) { WriteFile(dir_ / "table", table); }
  std::string Table() const { return ReadFile(dir_ / "table"); }

 private:
  TempDir dir_;
  std::optional<std::string> saved_path_;
};

constexpr const char* kAgent = "/home/u/bin/keelcert-agent cron";

TEST(CrontabManager, ListKeepsEveryLineAndAnUnterminatedLastOne) {
  FakeCrontab crontab;
  crontab.SetTable("# comment\nMAILTO=\"\"\n\n5 * * * * /usr/bin/backup");
  const auto lines = CronManager().ListJobs();
  ASSERT_TRUE(lines.has_value()) << lines.error().text();
  EXPECT_EQ(*lines, (std::vector<std::string>{"# comment", "MAILTO=\"\"", "", "5 * * * * /usr/bin/backup"}));
}

TEST(CrontabManager, AddReplacesTheFirstMatchingLineInPlaceOrAppends) {
  FakeCrontab crontab;
  crontab.SetTable(
      "1 1 * * * other\n0 * * * * /home/u/bin/keelcert-agent cron\nx\n0 0 * * * /home/u/bin/keelcert-agent cron\n");
  ASSERT_TRUE(CronManager().AddJob("30 * * * *", kAgent));
  EXPECT_EQ(
      crontab.Table(),
      "1 1 * * * other\n30 * * * * /home/u/bin/keelcert-agent cron\nx\n0 0 * * * /home/u/bin/keelcert-agent cron\n");

  crontab.SetTable("1 1 * * * other");
  ASSERT_TRUE(CronManager().AddJob("30 * * * *", kAgent));
  EXPECT_EQ(crontab.Table(), "1 1 * * * other\n30 * * * * /home/u/bin/keelcert-agent cron\n");
}

TEST(CrontabManager, RemoveDropsOnlyLinesEndingWithTheExactCommand) {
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
  crontab.SetTable("keep\n");
  for (const auto& result : {CronManager().AddJob("30 * * * *", kAgent), CronManager().RemoveJob("keep")}) {
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().text(), "failed to list cron jobs: exit status 1");
  }
  EXPECT_EQ(crontab.Table(), "keep\n");
}

}  // namespace
}  // namespace adapters::cron
