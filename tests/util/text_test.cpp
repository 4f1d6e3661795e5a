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

// Every byte value at every place of each kind of step and of the tail, over backgrounds of the plain
// bytes at the edges of the range: the run ends at the first byte that is not plain.
TEST(PlainAsciiEnd, StopsAtTheFirstByteThatIsNotPlainPrintableAscii) {
  const auto plain = [](unsigned c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; };
  for (const char background : {' ', '!', '#', '[', ']', '~', 'a'}) {
    for (std::size_t start : {0u, 3u}) {
      for (std::size_t at = start; at < 41; ++at) {
        for (unsigned byte = 0; byte < 256; ++byte) {
          std::string text(41, background);
          text[at] = static_cast<char>(byte);
          // A later stop must not hide an earlier one.
          if (at + 1 < text.size()) text[at + 1] = '\x01';
          const std::size_t expected = plain(byte) ? at + 1 : at;
          ASSERT_EQ(PlainAsciiEnd(text, start), expected) << "byte " << byte << " at " << at << " from " << start;
        }
      }
    }
  }
  EXPECT_EQ(PlainAsciiEnd("", 0), 0u);
  EXPECT_EQ(PlainAsciiEnd("abc", 3), 3u);
  EXPECT_EQ(PlainAsciiEnd(std::string(40, 'x'), 0), 40u);
}

TEST(Quote, EscapesWhatIsNotPlainAndKeepsPrintableUtf8) {
  struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      {"plain text of more than eight bytes", "\"plain text of more than eight bytes\""},
      {R"({"a":"b\c"})", R"("{\"a\":\"b\\c\"}")"},
      {"tab\there\nand\x7f", R"("tab\there\nand\x7f")"},
      {"caf\xC3\xA9 \xE2\x80\xA8 \xC2\x85", "\"caf\xC3\xA9 \\u2028 \\u0085\""},
      {"bad \xFF byte", R"("bad \xff byte")"},
  };
  for (const auto& c : cases) EXPECT_EQ(Quote(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace util
