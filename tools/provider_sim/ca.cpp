/*
 * Keeps a two-level test authority on disk and signs leaf certificates with it. LoadOrCreate
 * obtains the root first, because a new intermediate is signed with the root's key, and then keeps
 * just the intermediate in the object. Both issuing methods sign with that intermediate, so a
 * client that trusts the root also needs the intermediate's PEM to build the chain.
 */
#include "provider_sim/ca.hpp"

#include <openssl/objects.h>

#include <ctime>

#include "util/fs.hpp"

namespace provider_sim {
namespace {

constexpr std::int64_t kDay = 86400;

struct Authority {
  sim::CertPtr Cert;
  sim::KeyPtr Key;
  std::string CertPem;
};

// Reads <name>.pem and <name>.key, or makes them with `make` when they are missing.
template <class Make>
util::Result<Authority> LoadOrMake(const std::string& dir, const std::string& name, Make make) {
  const auto& fs = util::GlobalFs();
  const std::string cert_path = dir + "/" + name + ".pem";
  const std::string key_path = dir + "/" + name + ".key";
  // The certificate file alone decides whether a pair is made. An existing certificate without its
  // key is not replaced but ends as a read error below.
  if (fs.Stat(cert_path) == util::FileState::Missing) {
    auto key = sim::GenerateRsaKey(2048);
    if (!key) return std::unexpected(key.error());
    auto cert = make(key->get());
    if (!cert) return std::unexpected(cert.error());
    // The key goes first: if writing the certificate then fails, the certificate is still missing
    // and the next start makes a new pair instead of meeting a certificate without a key.
    if (auto st = fs.WriteFile(key_path, sim::KeyPem(key->get()), 0600); !st) return std::unexpected(st.error());
    if (auto st = fs.WriteFile(cert_path, sim::CertPem(cert->get()), 0644); !st) {
      return std::unexpected(st.error());
    }
  }
  // A pair just made is read back too, so new and old authorities take the same path.
  auto cert_pem = fs.ReadFile(cert_path);
  if (!cert_pem) return std::unexpected(cert_pem.error());
  auto key_pem = fs.ReadFile(key_path);
  if (!key_pem) return std::unexpected(key_pem.error());
  auto cert = sim::ReadCertPem(*cert_pem);
  if (!cert) return std::unexpected(cert.error());
  auto key = sim::ReadKeyPem(*key_pem);
  if (!key) return std::unexpected(key.error());
  return Authority{.Cert = std::move(*cert), .Key = std::move(*key), .CertPem = *cert_pem};
}

bool LooksLikeIp(const std::string& name) {
  return name.find(':') != std::string::npos || name.find_first_not_of("0123456789.") == std::string::npos;
}

}  // namespace

util::Result<TestCa> TestCa::LoadOrCreate(const std::string& state_dir) {
  const std::int64_t now = std::time(nullptr);
  // The root signs itself: there is no issuer certificate, and its own key is also the signing
  // key.
  auto root = LoadOrMake(state_dir, "root", [&](EVP_PKEY* key) {
    return sim::IssueCert({.CommonName = "Provider Sim Test Root",
                           .Organization = "Provider Sim",
                           .IsCa = true,
                           .NotBefore = now - kDay,
                           .NotAfter = now + 3650 * kDay},
                          key, nullptr, key);
  });
  if (!root) return std::unexpected(root.error());
  auto intermediate = LoadOrMake(state_dir, "intermediate", [&](EVP_PKEY* key) {
    return sim::IssueCert({.CommonName = "Provider Sim Intermediate",
                           .Organization = "Provider Sim",
                           .IsCa = true,
                           .NotBefore = now - kDay,
                           .NotAfter = now + 1825 * kDay},
                          key, root->Cert.get(), root->Key.get());
  });
  if (!intermediate) return std::unexpected(intermediate.error());
  // The root's key is dropped here; nothing after this point signs with it.
  TestCa ca;
  ca.intermediate_ = std::move(intermediate->Cert);
  ca.intermediate_key_ = std::move(intermediate->Key);
  ca.intermediate_pem_ = intermediate->CertPem;
  return ca;
}

util::Result<std::string> TestCa::IssueServerCert(EVP_PKEY* key, const std::vector<std::string>& names) const {
  sim::CertificateFields fields{.CommonName = names.empty() ? "provider-sim" : names.front()};
  for (const auto& name : names) (LooksLikeIp(name) ? fields.IpAddresses : fields.DnsNames).push_back(name);
  const std::int64_t now = std::time(nullptr);
  // Starting a minute back lets a client whose clock is slightly behind accept the certificate.
  fields.NotBefore = now - 60;
  fields.NotAfter = now + 365 * kDay;
  auto cert = sim::IssueCert(fields, key, intermediate_.get(), intermediate_key_.get());
  if (!cert) return std::unexpected(cert.error());
  return sim::CertPem(cert->get());
}

util::Result<Issued> TestCa::IssueLeaf(EVP_PKEY* key, const std::string& domain, std::int64_t not_before,
                                       std::int64_t not_after) const {
  // The period is used as given and repeated in Issued, so the caller decides how long the leaf
  // lasts.
  auto cert =
      sim::IssueCert({.CommonName = domain, .DnsNames = {domain}, .NotBefore = not_before, .NotAfter = not_after}, key,
                     intermediate_.get(), intermediate_key_.get());
  if (!cert) return std::unexpected(cert.error());
  auto identity = sim::KeyIdentityHex(key);
  if (!identity) return std::unexpected(identity.error());
  return Issued{.CertPem = sim::CertPem(cert->get()),
                .NotBefore = not_before,
                .NotAfter = not_after,
                .Serial = sim::CertSerialHex(cert->get()),
                .Issuer = sim::NameEntry(X509_get_issuer_name(cert->get()), NID_commonName),
                // The agent hashes the key text exactly as the panel writes it (the RSA modulus
                // or the compressed EC point, lower-case hexadecimal), so the provider's digest is
                // taken over that same text.
                .ModulusSha1 = sim::Sha1Hex(*identity)};
}

}  // namespace provider_sim
