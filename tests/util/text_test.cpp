#include "util/text.hpp"

#include <gtest/gtest.h>

namespace util {
namespace {

TEST(Clip, KeepsABoundedPrefixWithoutSplittingACharacter) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t limit;
    std::string expected;
  } cases[] = {
      {"fits", "abcd", 4, "abcd"},
      {"too long", "abcdef", 4, "abcd... (6 bytes)"},
      {"cut inside a two-byte character", "abc\xC3\xA9z", 4, "abc... (6 bytes)"},
      {"cut inside a four-byte character", "a\xF0\x9F\x98\x80z", 3, "a... (6 bytes)"},
      {"cut after a whole character", "ab\xC3\xA9z", 4, "ab\xC3\xA9... (5 bytes)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Clip(c.text, c.limit), c.expected);
  }
  EXPECT_EQ(Clip(std::string(kBodyShownLimit + 1, 'x')), std::string(kBodyShownLimit, 'x') + "... (8193 bytes)");
}

}  // namespace
}  // namespace util
