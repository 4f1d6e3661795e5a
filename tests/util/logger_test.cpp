/*
 * Checks the logger from the text of one line up to its effect on disk. FormatLogFileLine is
 * compared with exact lines; loggers with a file hook then write into temporary directories to
 * show when the file is rotated and what happens when its folder is gone. The last test goes
 * through the global logger and an argument that counts how often it is formatted, to show that
 * entries below the level cost no formatting.
 */
#include "util/logger.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

// Counts how often it is formatted.
struct Costly {
  // A pointer, because the formatter gets the object as const and the count must reach the test's
  // own variable.
  int* formatted;
};

template <>
struct fmt::formatter<Costly> : fmt::formatter<std::string_view> {
  auto format(const Costly& costly, fmt::format_context& ctx) const {
    ++*costly.formatted;
    return fmt::formatter<std::string_view>::format("costly", ctx);
  }
};

namespace util {
namespace {

TEST(LogFileLine, QuotesMessageUnlessMadeOfPlainCharacters) {
  const Instant at = Instant::FromUnix(1797295642, 123456789, 3600);  // 2026-12-15T01:47:22+01:00
  struct Case {
    const char* message;
    const char* expected;
  } cases[] = {
      {"Opening", R"(time="2026-12-15T01:47:22+01:00" level=debug msg=Opening)"},
      {"a-b.c_d/e@f^g+h9", R"(time="2026-12-15T01:47:22+01:00" level=debug msg=a-b.c_d/e@f^g+h9)"},
      {"Opening storage...", R"(time="2026-12-15T01:47:22+01:00" level=debug msg="Opening storage...")"},
      {"say \"hi\" \\ now", R"(time="2026-12-15T01:47:22+01:00" level=debug msg="say \"hi\" \\ now")"},
      {"line\nbreak\ttab\x01", R"(time="2026-12-15T01:47:22+01:00" level=debug msg="line\nbreak\ttab\x01")"},
      {"key=value", R"(time="2026-12-15T01:47:22+01:00" level=debug msg="key=value")"},
      {"caf\xc3\xa9 \x7f\xc2\x85\xff!", R"(time="2026-12-15T01:47:22+01:00" level=debug msg="café \x7f\u0085\xff!")"},
      {"", R"(time="2026-12-15T01:47:22+01:00" level=debug)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(FormatLogFileLine(at, Level::Debug, c.message), std::string(c.expected) + "\n");
  }
}

TEST(LogFileLine, NamesEveryLevelInLowerCaseAndUsesZForUtc) {
  const Instant at = Instant::FromUnix(0);
  EXPECT_EQ(FormatLogFileLine(at, Level::Warning, "w"), "time=\"1970-01-01T00:00:00Z\" level=warning msg=w\n");
  EXPECT_EQ(FormatLogFileLine(at, Level::Fatal, "f"), "time=\"1970-01-01T00:00:00Z\" level=fatal msg=f\n");
  EXPECT_EQ(FormatLogFileLine(at, Level::Panic, "p"), "time=\"1970-01-01T00:00:00Z\" level=panic msg=p\n");
}

// The hourly job appends to the same file for as long as the account exists.
TEST(LogFile, RotatesToOneOlderFileAtTenMebibytes) {
  testing_support::TempDir dir;
  const std::string path = dir / "debug.log";
  // An older file is put there first, so that a rotation would show by replacing it.
  testing_support::WriteFile(path + ".1", "oldest\n");
  testing_support::WriteFile(path, "small\n");
  Logger logger;
  // Keeps the entries out of the logger's normal output, leaving the file hook as the place to
  // look.
  logger.DiscardOutput();
  logger.AddFileHook(path);
  logger.Log(Level::Info, "second");
  EXPECT_EQ(testing_support::ReadFile(path + ".1"), "oldest\n");
  EXPECT_NE(testing_support::ReadFile(path).find("small\n"), std::string::npos);

  // Checked when a process first writes: the run that finds the file at the limit rotates it.
  ASSERT_EQ(::truncate(path.c_str(), off_t{10} << 20), 0);
  // The file is at the limit now, but this logger made its check at its first entry, so it appends
  // without rotating.
  logger.Log(Level::Info, "same run");
  EXPECT_EQ(testing_support::ReadFile(path + ".1"), "oldest\n");
  // A new Logger stands for the next process, whose first entry makes the check again.
  Logger next_run;
  next_run.DiscardOutput();
  next_run.AddFileHook(path);
  next_run.Log(Level::Info, "fresh");
  // Strictly larger than 10 MiB, because the "same run" line was added behind the truncated
  // length. The file with "oldest" has been replaced.
  EXPECT_GT(std::filesystem::file_size(path + ".1"), std::uintmax_t{10} << 20);
  const std::string fresh = testing_support::ReadFile(path);
  // The comparison starts at " level=" to skip the time, which varies, and runs to the end of the
  // file, so it also proves that nothing follows this one line.
  EXPECT_EQ(fresh.substr(fresh.find(" level=")), " level=info msg=fresh\n");
}

// Every entry makes the directory again when it has gone missing since the last one.
TEST(LogFile, EachEntryMakesAMissingDirectory) {
  testing_support::TempDir dir;
  const std::string path = dir.path() + "/agent/logs/debug.log";
  Logger logger;
  logger.DiscardOutput();
  logger.AddFileHook(path);
  logger.Log(Level::Info, "first");
  ASSERT_NE(testing_support::ReadFile(path).find("msg=first"), std::string::npos);
  // Removes the folder above the log folder as well, so two levels have to be made again, and by
  // the same logger that has already written there.
  std::filesystem::remove_all(dir / "agent");
  logger.Log(Level::Info, "second");
  const std::string again = testing_support::ReadFile(path);
  // The first entry went with the folder, so the new file holds the second alone.
  EXPECT_EQ(again.substr(again.find(" level=")), " level=info msg=second\n");
}

// A line below the threshold is never built, and one at it is built once.
TEST(LogLevel, FormatsOnlyTheEntriesThatAreKept) {
  testing_support::LogCapture capture;
  int formatted = 0;
  GlobalLogger().SetLevel(Level::Info);
  EXPECT_FALSE(log::DebugEnabled());
  // The argument is passed as an object and not as finished text, so the level can be checked
  // before any formatting is done.
  log::Debugf("reply {}", Costly{&formatted});
  EXPECT_EQ(formatted, 0);
  log::Infof("reply {}", Costly{&formatted});
  EXPECT_EQ(formatted, 1);
  GlobalLogger().SetLevel(Level::Debug);
  EXPECT_TRUE(log::DebugEnabled());
  log::Debugf("reply {}", Costly{&formatted});
  EXPECT_EQ(formatted, 2);
  // Two entries for three calls: the first Debugf left nothing behind, not even an empty entry.
  EXPECT_EQ(capture.Entries(), (std::vector<std::string>{capture.Entry(Level::Info, "reply costly"),
                                                         capture.Entry(Level::Debug, "reply costly")}));
}

}  // namespace
}  // namespace util
