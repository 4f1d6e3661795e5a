#include "util/uuid.hpp"

#include <gtest/gtest.h>

namespace util {
namespace {

TEST(Uuid, ParsesCanonicalTextInEitherCaseAndPrintsLowerCase) {
  auto parsed = Uuid::Parse("3F2504E0-4F89-11D3-9A0C-0305E82C3301");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->String(), "3f2504e0-4f89-11d3-9a0c-0305e82c3301");
  EXPECT_EQ(Uuid().String(), "00000000-0000-0000-0000-000000000000");
}

TEST(Uuid, RefusesEveryOtherForm) {
  for (const char* bad : {"", "3f2504e0-4f89-11d3-9a0c-0305e82c330", "3f2504e0-4f89-11d3-9a0c-0305e82c33011",
                          "3f2504e04f8911d39a0c0305e82c3301", "{3f2504e0-4f89-11d3-9a0c-0305e82c3301}",
                          "3f2504e0_4f89-11d3-9a0c-0305e82c3301", "3g2504e0-4f89-11d3-9a0c-0305e82c3301",
                          "urn:uuid:3f2504e0-4f89-11d3-9a0c-0305e82c3301"}) {
    EXPECT_FALSE(Uuid::Parse(bad)) << bad;
  }
  EXPECT_FALSE(Uuid::Parse(std::string_view("3f2504e0-4f89-11d3-9a0c-0305e82c3301\0", 37)));
}

}  // namespace
}  // namespace util
