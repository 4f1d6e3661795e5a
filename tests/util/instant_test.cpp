/*
 * Checks that Instant reads and writes RFC 3339 text and Unix seconds while carrying a UTC offset
 * along with the point in time. The offset shapes the formatted text but plays no part in
 * comparison.
 */
#include "util/instant.hpp"

#include <gtest/gtest.h>

namespace util {
namespace {

// Trailing zeros of the fraction go, so ".500000000" becomes ".5" and ".000" disappears with its
// dot. An offset of +00:00 is written as Z, and lower-case 't' and 'z' are accepted but written in
// upper case.
TEST(Instant, RoundTripsKeepTheOffsetAndTrimTheFraction) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"2026-12-15T01:47:22+01:00", "2026-12-15T01:47:22+01:00"},
      {"2026-12-15T01:47:22.500000000-05:30", "2026-12-15T01:47:22.5-05:30"},
      {"2026-12-15T01:47:22.000Z", "2026-12-15T01:47:22Z"},
      {"2026-12-15T01:47:22.123456789Z", "2026-12-15T01:47:22.123456789Z"},
      {"2026-12-15T01:47:22+00:00", "2026-12-15T01:47:22Z"},
      {"2024-02-29t23:59:59z", "2024-02-29T23:59:59Z"},
      {"1969-12-31T23:59:59.1Z", "1969-12-31T23:59:59.1Z"},
      {"0001-01-01T00:00:00Z", "0001-01-01T00:00:00Z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    auto parsed = Instant::Parse(c.in);
    ASSERT_TRUE(parsed.has_value()) << parsed.error().text();
    EXPECT_EQ(parsed->Format(), c.out);
  }
}

TEST(Instant, FormatsYearsBeyondFourDigitsAndBeforeYearZero) {
  // These seconds are 9999-12-31T23:59:59Z; going back 23:59 lands on 00:00:59 of the same day.
  EXPECT_EQ(Instant::FromUnix(253402300799, 123456789, -(23 * 3600 + 59 * 60)).Format(),
            "9999-12-31T00:00:59.123456789-23:59");
  EXPECT_EQ(Instant::FromUnix(253402300800).Format(), "10000-01-01T00:00:00Z");
  // One second before year 0 begins.
  EXPECT_EQ(Instant::FromUnix(-62167219201).Format(), "-001-12-31T23:59:59Z");
  // The year here does not fit in 32 bits.
  EXPECT_EQ(Instant::FromUnix(std::int64_t{1} << 60, 1, 23 * 3600 + 59 * 60).Format(),
            "36534630048-05-14T13:55:16.000000001+23:59");
}

TEST(Instant, RejectsTextThatIsNotRfc3339) {
  for (const char* bad : {"", "2026-12-15", "2026-12-15 01:47:22Z", "2026-13-01T00:00:00Z", "2023-02-29T00:00:00Z",
                          "2026-12-15T24:00:00Z", "2026-12-15T01:47:22", "2026-12-15T01:47:22.Z",
                          "2026-12-15T01:47:22.1234567891Z", "2026-12-15T01:47:22+0100", "2026-12-15T01:47:22Zjunk"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(Instant::Parse(bad).has_value());
  }
}

TEST(Instant, ComparesThePointInTimeOnly) {
  const auto utc = Instant::Parse("2026-12-15T00:47:22Z");
  const auto plus_one = Instant::Parse("2026-12-15T01:47:22+01:00");
  ASSERT_TRUE(utc && plus_one);
  EXPECT_EQ(*utc, *plus_one);
  EXPECT_NE(utc->Format(), plus_one->Format());
  // A default Instant sorts before any later date.
  EXPECT_LT(Instant(), *utc);
}

TEST(Instant, UnsetInstantIsYearOneUtc) {
  EXPECT_TRUE(Instant().IsZero());
  EXPECT_EQ(Instant().Format(), "0001-01-01T00:00:00Z");
  // The Unix epoch is a real time, not the unset value.
  EXPECT_FALSE(Instant::FromUnix(0).IsZero());
}

// The TZ rule gives one hour east of UTC in winter and two in summer, so a December and a June
// time must get different offsets. tzset makes the C library take up the changed variable.
TEST(Instant, UnixSecondsTakeTheHostZone) {
  ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  ::tzset();
  EXPECT_EQ(Instant::FromUnixLocal(1797295642).Format(), "2026-12-15T01:47:22+01:00");
  EXPECT_EQ(Instant::FromUnixLocal(1782000000).Format(), "2026-06-21T02:00:00+02:00");
  ::unsetenv("TZ");
  ::tzset();
}

}  // namespace
}  // namespace util
