#include "panel_sim/ssl_store.hpp"

#include <ctime>

namespace panel_sim {
namespace {

util::Result<StoredKey> Describe(const Account& account, std::string id, std::string pem) {
  auto key = sim::ReadKeyPem(pem);
  if (!key) return std::unexpected(key.error());
  auto facts = DescribePublicKey(key->get());
  if (!facts) return std::unexpected(facts.error());
  const std::int64_t created = account.ModifiedAt("keys/" + id + ".key");
  return StoredKey{.Id = std::move(id), .Pem = std::move(pem), .Public = std::move(*facts), .Created = created};
}

util::Result<sim::KeyPtr> NewKey(const std::string& type) {
  static constexpr std::string_view kRsa = "rsa-";
  static constexpr std::string_view kEcdsa = "ecdsa-";
  if (type == "ecdsa-prime256v1" || type == "ecdsa-secp384r1") return sim::GenerateEcKey(type.substr(kEcdsa.size()));
  if (type.starts_with(kRsa)) {
    int bits = 0;
    try {
      bits = std::stoi(type.substr(kRsa.size()));
    } catch (const std::exception&) {
    }
    if (bits >= 1024 && bits <= 8192) return sim::GenerateRsaKey(bits);
  }
  return util::Fail("The key type \"" + type + "\" is not valid.");
}

std::string Underscored(std::string name) {
  for (char& c : name) {
    if (c == '.' || c == '-' || c == '*') c = '_';
  }
  return name;
}

}  // namespace

util::Result<PublicKeyFacts> DescribePublicKey(EVP_PKEY* key) {
  PublicKeyFacts facts{.Algorithm = sim::KeyAlgorithmName(key), .Bits = sim::KeyBits(key)};
  if (sim::IsEcKey(key)) {
    facts.Curve = sim::EcCurveName(key);
    auto point = sim::EcPointHex(key);
    if (!point) return std::unexpected(point.error());
    facts.EcPublic = std::move(*point);
  } else {
    auto modulus = sim::ModulusHex(key);
    if (!modulus) return std::unexpected(modulus.error());
    facts.Modulus = std::move(*modulus);
  }
  return facts;
}

util::Result<std::vector<StoredKey>> ListKeys(const Account& account) {
  std::vector<StoredKey> keys;
  for (const auto& name : account.ListFiles("keys")) {
    if (!name.ends_with(".key")) continue;
    auto pem = account.Read("keys/" + name);
    if (!pem) return std::unexpected(pem.error());
    auto key = Describe(account, name.substr(0, name.size() - 4), *pem);
    if (!key) return std::unexpected(key.error());
    keys.push_back(std::move(*key));
  }
  return keys;
}

util::Result<StoredKey> GenerateKey(const Account& account, const std::string& type) {
  auto key = NewKey(type);
  if (!key) return std::unexpected(key.error());
  return StoreKey(account, sim::KeyPem(key->get()));
}

util::Result<StoredKey> StoreKey(const Account& account, const std::string& pem) {
  auto parsed = sim::ReadKeyPem(pem);
  if (!parsed) return std::unexpected(parsed.error());
  auto facts = DescribePublicKey(parsed->get());
  if (!facts) return std::unexpected(facts.error());
  // One pair, one id: the same key stored again replaces its own file.
  const std::string id = "key_" + sim::Sha1Hex(facts->Identity()).substr(0, 20);
  const std::string normalized = sim::KeyPem(parsed->get());
  if (auto st = account.Write("keys/" + id + ".key", normalized, 0600); !st) return std::unexpected(st.error());
  return Describe(account, id, normalized);
}

util::Result<StoredKey> FindKeyById(const Account& account, const std::string& id) {
  auto keys = ListKeys(account);
  if (!keys) return std::unexpected(keys.error());
  for (auto& key : *keys) {
    if (key.Id == id) return key;
  }
  return util::Fail("The system could not find a private key with the ID \"" + id + "\".");
}

util::Result<StoredKey> FindKeyByIdentity(const Account& account, const std::string& identity) {
  auto keys = ListKeys(account);
  if (!keys) return std::unexpected(keys.error());
  for (auto& key : *keys) {
    if (key.Public.Identity() == identity) return key;
  }
  return StoredKey{};
}

util::Result<std::string> StoreRequest(const Account& account, const std::string& pem) {
  const std::string id = "csr_" + sim::Sha1Hex(pem).substr(0, 20);
  if (auto st = account.Write("csrs/" + id + ".csr", pem, 0644); !st) return std::unexpected(st.error());
  return id;
}

util::Result<std::string> StoreCert(const Account& account, X509* cert) {
  const std::string pem = sim::CertPem(cert);
  const auto domains = sim::CertDomains(cert);
  const std::string id =
      Underscored(domains.empty() ? "certificate" : domains.front()) + "_" + sim::Sha1Hex(pem).substr(0, 16);
  if (auto st = account.Write("certs/" + id + ".crt", pem, 0644); !st) return std::unexpected(st.error());
  return id;
}

util::Result<std::vector<StoredCert>> ListCerts(const Account& account) {
  std::vector<StoredCert> certs;
  for (const auto& name : account.ListFiles("certs")) {
    if (!name.ends_with(".crt")) continue;
    auto pem = account.Read("certs/" + name);
    if (!pem) return std::unexpected(pem.error());
    auto cert = sim::ReadCertPem(*pem);
    if (!cert) return std::unexpected(cert.error());
    certs.push_back({.Id = name.substr(0, name.size() - 4),
                     .Cert = std::move(*cert),
                     .Created = account.ModifiedAt("certs/" + name)});
  }
  return certs;
}

util::Result<nlohmann::json> Installations(const Account& account) {
  return account.ReadJson("installed.json", nlohmann::json::object());
}

std::string InstalledFile(const Account& account, const std::string& domain, const std::string& name) {
  return account.PathOf("installed/" + domain + "/" + name);
}

util::Status RecordInstallation(const Account& account, const std::string& domain, const std::string& cert_pem,
                                const StoredKey& key, const std::string& cert_id, const std::string& chain_pem) {
  const std::string dir = "installed/" + domain + "/";
  for (const auto& [name, content, mode] :
       {std::tuple{"certificate.pem", cert_pem, 0644u}, std::tuple{"key.pem", key.Pem, 0600u},
        std::tuple{"cabundle.pem", chain_pem, 0644u}}) {
    if (auto st = account.Write(dir + name, content, mode); !st) return st;
  }
  auto installed = Installations(account);
  if (!installed) return std::unexpected(installed.error());
  // The serial tells the server's installer that something new arrived, even the same certificate again.
  const std::int64_t serial = installed->contains(domain) ? (*installed)[domain].value("serial", 0) + 1 : 1;
  (*installed)[domain] = {
      {"cert_id", cert_id}, {"key_id", key.Id}, {"installed_at", std::time(nullptr)}, {"serial", serial}};
  return account.WriteJson("installed.json", *installed);
}

}  // namespace panel_sim
