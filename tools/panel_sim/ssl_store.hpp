#pragma once

// Keys, signing requests, certificates and installations kept in the state directory:
// keys/<id>.key, csrs/<id>.csr, certs/<id>.crt, installed.json and installed/<domain>/.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "common/crypto.hpp"
#include "panel_sim/account.hpp"

namespace panel_sim {

// What the panel reports of a public key, RSA or EC.
struct PublicKeyFacts {
  std::string Algorithm{};  // rsaEncryption or id-ecPublicKey
  std::string Modulus{};    // RSA only, lower-case hexadecimal
  int Bits = 0;
  std::string Curve{};     // EC only: prime256v1 or secp384r1
  std::string EcPublic{};  // EC only: the compressed point, lower-case hexadecimal
  // The modulus or the point: what tells two key pairs apart.
  const std::string& Identity() const { return Modulus.empty() ? EcPublic : Modulus; }
};

util::Result<PublicKeyFacts> DescribePublicKey(EVP_PKEY* key);

struct StoredKey {
  std::string Id{};
  std::string Pem{};
  PublicKeyFacts Public{};
  std::int64_t Created = 0;  // Unix seconds
};

struct StoredCert {
  std::string Id{};
  sim::CertPtr Cert{};
  std::int64_t Created = 0;  // Unix seconds
};

util::Result<std::vector<StoredKey>> ListKeys(const Account& account);
// `type` is one of the panel's key type names: rsa-2048, rsa-4096, ecdsa-prime256v1,
// ecdsa-secp384r1 (any rsa-<bits> is taken as well).
util::Result<StoredKey> GenerateKey(const Account& account, const std::string& type);
// Stores a key given as PEM; storing the same key twice keeps one copy under one id.
util::Result<StoredKey> StoreKey(const Account& account, const std::string& pem);
util::Result<StoredKey> FindKeyById(const Account& account, const std::string& id);
// The stored key whose public key has this identity (modulus or EC point), or an empty key.
util::Result<StoredKey> FindKeyByIdentity(const Account& account, const std::string& identity);

util::Result<std::string> StoreRequest(const Account& account, const std::string& pem);

util::Result<std::string> StoreCert(const Account& account, X509* cert);
util::Result<std::vector<StoredCert>> ListCerts(const Account& account);

// installed.json: domain -> {"cert_id", "key_id", "installed_at", "serial"}.
util::Result<nlohmann::json> Installations(const Account& account);
util::Status RecordInstallation(const Account& account, const std::string& domain, const std::string& cert_pem,
                                const StoredKey& key, const std::string& cert_id, const std::string& chain_pem);
// Where the installed certificate, key and chain of `domain` are kept.
std::string InstalledFile(const Account& account, const std::string& domain, const std::string& name);

}  // namespace panel_sim
