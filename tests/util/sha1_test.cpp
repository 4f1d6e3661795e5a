#include "util/sha1.hpp"

#include <gtest/gtest.h>

namespace util {
namespace {

TEST(Sha1Hex, KnownDigestsInLowerCase) {
  EXPECT_EQ(Sha1Hex(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(Sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(Sha1Hex(std::string("a\0b", 3)).size(), 40u);
  EXPECT_NE(Sha1Hex(std::string("a\0b", 3)), Sha1Hex("a"));
}

}  // namespace
}  // namespace util
