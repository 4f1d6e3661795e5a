/*
 * Checks FormEncode against a table of texts, FormDecode against another, and then the two
 * together on a string of all 256 byte values.
 */
#include "util/form_encoding.hpp"

#include <gtest/gtest.h>

namespace util {
namespace {

TEST(FormEncode, KeepsUnreservedAndEncodesEveryOtherByte) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},
      {"AZaz09-_.~", "AZaz09-_.~"},
      {"/opt/tool cron", "%2Fopt%2Ftool+cron"},
      {"*", "%2A"},
      {"a,b&c=d+e%f?g", "a%2Cb%26c%3Dd%2Be%25f%3Fg"},
      {"line\nbreak", "line%0Abreak"},
      {"\xC3\xA9", "%C3%A9"},  // é as UTF-8
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(FormEncode(c.in), c.out);
  }
}

TEST(FormDecode, UndoesTheEncodingAndLeavesOtherTextAlone) {
  // Text that is no complete escape, such as "%4" or "%zz", comes back unchanged. The fields are
  // std::string because "%00x" decodes to a NUL and an 'x', which a C string would cut short.
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"a+b%41%0a%2E%2e", std::string("a bA\n..")},
      {"%00x", std::string("\0x", 2)},
      {"100%", "100%"},
      {"%4", "%4"},
      {"%zz%4g", "%zz%4g"},
      {"plain/text", "plain/text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(FormDecode(c.in), c.out);
  }
  const std::string every_byte = [] {
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    return bytes;
  }();
  EXPECT_EQ(FormDecode(FormEncode(every_byte)), every_byte);
}

}  // namespace
}  // namespace util
