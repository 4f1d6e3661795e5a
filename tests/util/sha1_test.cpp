#include "util/sha1.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>

#include "util/text.hpp"

namespace util {
namespace {

TEST(Sha1Hex, KnownDigestsInLowerCase) {
  EXPECT_EQ(Sha1Hex(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(Sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(Sha1Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
  EXPECT_EQ(Sha1Hex(std::string(1'000'000, 'a')), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
  EXPECT_EQ(Sha1Hex(std::string("a\0b", 3)).size(), 40u);
  EXPECT_NE(Sha1Hex(std::string("a\0b", 3)), Sha1Hex("a"));
}

// Every length around the block edges, where the padding takes one block or two, against the
// TLS library's digest.
TEST(Sha1Hex, MatchesTheLibraryDigestAtEveryLengthAroundTheBlocks) {
  std::string data;
  for (std::size_t length = 0; length <= 200; ++length) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    ASSERT_EQ(EVP_Digest(data.data(), data.size(), digest, &size, EVP_sha1(), nullptr), 1);
    EXPECT_EQ(Sha1Hex(data), LowerHex(std::span<const unsigned char>(digest, size))) << "length " << length;
    data += static_cast<char>(length * 37 + 11);
  }
}

}  // namespace
}  // namespace util
