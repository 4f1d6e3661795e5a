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

}  // namespace
}  // namespace util
