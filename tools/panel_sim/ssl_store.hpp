#pragma once

// Keys, signing requests, certificates and installations kept in the state directory:
// keys/<id>.key, csrs/<id>.csr, certs/<id>.crt, installed.json and installed/<domain>/.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "common/crypto.hpp"
#include "panel_sim/account.hpp"

namespace panel_sim {

struct StoredKey {
  std::string Id{};
  std::string Pem{};
  std::string Modulus{};
  int Bits = 0;
};

struct StoredCert {
  std::string Id{};
  sim::CertPtr Cert{};
};

util::Result<std::vector<StoredKey>> ListKeys(const Account& account);
util::Result<StoredKey> GenerateKey(const Account& account);
// Stores a key given as PEM; storing the same key twice keeps one copy under one id.
util::Result<StoredKey> StoreKey(const Account& account, const std::string& pem);
util::Result<StoredKey> FindKeyById(const Account& account, const std::string& id);
// The stored key whose modulus is `modulus`, or an empty key.
util::Result<StoredKey> FindKeyByModulus(const Account& account, const std::string& modulus);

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
