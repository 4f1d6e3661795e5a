/*
 * Hashes in one OpenSSL call and hex-encodes only the digest bytes reported as written, 20 for
 * SHA-1.
 */
#include "net/sha1.hpp"

#include <openssl/evp.h>

#include "util/text.hpp"

namespace net {

std::string Sha1Hex(std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  ::EVP_Digest(data.data(), data.size(), digest, &length, ::EVP_sha1(), nullptr);
  return util::LowerHex(std::span<const unsigned char>(digest, length));
}

}  // namespace net
