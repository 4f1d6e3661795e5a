#include "util/base64.hpp"

#include <gtest/gtest.h>

namespace util {
namespace {

TEST(Base64, EncodesAndDecodesWithPadding) {
  struct Case {
    std::string plain;
    std::string encoded;
  } cases[] = {
      {"", ""},        {"f", "Zg=="},          {"fo", "Zm8="},
      {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {std::string("\0\xff\xfe", 3), "AP/+"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Base64Encode(c.plain), c.encoded);
    auto decoded = Base64Decode(c.encoded);
    ASSERT_TRUE(decoded) << c.encoded;
    EXPECT_EQ(*decoded, c.plain);
  }
  EXPECT_EQ(Base64Decode("Zm9v\r\nYmFy\n").value(), "foobar");
}

TEST(Base64, RefusesWhatIsNotStrictStandardBase64) {
  for (const char* bad : {"Zg", "Zg=", "Zm8==", "Z===", "Zg==Zg==", "Zm9v!", "Zm9v YmFy", "Zm9-", "=Zm9"}) {
    EXPECT_FALSE(Base64Decode(bad)) << bad;
  }
}

}  // namespace
}  // namespace util
