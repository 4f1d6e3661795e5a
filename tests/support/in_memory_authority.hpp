#pragma once

#include <openssl/types.h>

#include <memory>
#include <string>
#include <vector>

namespace testing_support {

// A certificate authority of the test, made in memory, and leaves it signs, as PEM text.
class InMemoryAuthority {
 public:
  explicit InMemoryAuthority(const std::string& name = "Test Authority");
  ~InMemoryAuthority();
  InMemoryAuthority(const InMemoryAuthority&) = delete;
  InMemoryAuthority& operator=(const InMemoryAuthority&) = delete;

  std::string Pem() const;
  // A leaf with `names` as its DNS names, valid from `from` to `until` seconds after now
  // (negative: before now).
  std::string Leaf(const std::vector<std::string>& names, long from, long until) const;

 private:
  EVP_PKEY* key_ = nullptr;
  X509* cert_ = nullptr;
};

}  // namespace testing_support
