#pragma once

// The provider's own test authority: a root and an intermediate kept in the state directory
// (root.pem, root.key, intermediate.pem, intermediate.key), made on first start. It issues the
// account's certificates and the provider's server certificate; tests trust root.pem.

#include <cstdint>
#include <string>
#include <vector>

#include "common/crypto.hpp"

namespace provider_sim {

struct Issued {
  std::string CertPem{};
  std::int64_t NotBefore = 0;
  std::int64_t NotAfter = 0;
  std::string Serial{};
  std::string Issuer{};
  std::string ModulusSha1{};
};

class TestCa {
 public:
  static util::Result<TestCa> LoadOrCreate(const std::string& state_dir);

  // A server certificate for the given names (DNS names or IP addresses) for `key`.
  util::Result<std::string> IssueServerCert(EVP_PKEY* key, const std::vector<std::string>& names) const;
  // A leaf for `domain` over `key`, the public key of a signing request or earlier certificate.
  util::Result<Issued> IssueLeaf(EVP_PKEY* key, const std::string& domain, std::int64_t not_before,
                                 std::int64_t not_after) const;
  const std::string& IntermediatePem() const { return intermediate_pem_; }

 private:
  sim::CertPtr intermediate_;
  sim::KeyPtr intermediate_key_;
  std::string intermediate_pem_;
};

}  // namespace provider_sim
