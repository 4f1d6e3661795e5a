#include "panel_sim/records.hpp"

#include <openssl/objects.h>

#include "util/text.hpp"

namespace panel_sim {
namespace {

nlohmann::json TextOrNull(const std::string& text) {
  return text.empty() ? nlohmann::json(nullptr) : nlohmann::json(text);
}

// Modulus and its length are null for an EC key, the curve and point null for an RSA key.
void AddKeyMembers(nlohmann::json& record, const PublicKeyFacts& key, bool with_length) {
  const bool ec = key.Modulus.empty();
  record["ecdsa_curve_name"] = TextOrNull(key.Curve);
  record["ecdsa_public"] = TextOrNull(key.EcPublic);
  record["key_algorithm"] = key.Algorithm;
  record["modulus"] = TextOrNull(key.Modulus);
  if (with_length) record["modulus_length"] = ec ? nlohmann::json(nullptr) : nlohmann::json(key.Bits);
}

PublicKeyFacts CertificateKey(X509* cert) {
  sim::KeyPtr key(X509_get_pubkey(cert));
  return key ? DescribePublicKey(key.get()).value_or(PublicKeyFacts{}) : PublicKeyFacts{};
}

// "countryName\nUS\ncommonName\nexample.com": long attribute names and values, a line each.
std::string NameLines(X509_NAME* name) {
  std::string out;
  for (int i = 0; i < X509_NAME_entry_count(name); ++i) {
    const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, i);
    unsigned char* utf8 = nullptr;
    const int size = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(entry));
    if (size < 0) continue;
    if (!out.empty()) out += "\n";
    out += OBJ_nid2ln(OBJ_obj2nid(X509_NAME_ENTRY_get_object(entry)));
    out += "\n";
    out.append(reinterpret_cast<const char*>(utf8), static_cast<std::size_t>(size));
    OPENSSL_free(utf8);
  }
  return out;
}

bool SelfSigned(X509* cert) { return X509_NAME_cmp(X509_get_subject_name(cert), X509_get_issuer_name(cert)) == 0; }

// The members every certificate description shares.
nlohmann::json CertificateBase(X509* cert, const std::string& id) {
  X509_NAME* subject = X509_get_subject_name(cert);
  X509_NAME* issuer = X509_get_issuer_name(cert);
  nlohmann::json record = {
      {"domains", sim::CertDomains(cert)},
      {"id", id},
      {"is_self_signed", SelfSigned(cert) ? 1 : 0},
      {"issuer.commonName", sim::NameEntry(issuer, NID_commonName)},
      {"issuer.organizationName", sim::NameEntry(issuer, NID_organizationName)},
      {"issuer_text", NameLines(issuer)},
      {"not_after", sim::CertNotAfter(cert)},
      {"not_before", sim::CertNotBefore(cert)},
      {"signature_algorithm", OBJ_nid2ln(X509_get_signature_nid(cert))},
      {"subject.commonName", sim::NameEntry(subject, NID_commonName)},
      {"subject_text", NameLines(subject)},
      // null: "could not parse"; the stand-in cannot tell a self-signed certificate's kind.
      {"validation_type", SelfSigned(cert) ? nlohmann::json(nullptr) : nlohmann::json("dv")},
  };
  AddKeyMembers(record, CertificateKey(cert), true);
  return record;
}

}  // namespace

// https://api.docs.cpanel.net/openapi/cpanel/operation/installed_host/ (data.certificate)
nlohmann::json CertificateRecord(X509* cert, const std::string& id) { return CertificateBase(cert, id); }

// https://api.docs.cpanel.net/openapi/cpanel/operation/installed_hosts (data[].certificate); the
// stand-in never issues automatically, so there is no provider to name.
nlohmann::json HostCertificateRecord(X509* cert, const std::string& id) {
  nlohmann::json record = CertificateBase(cert, id);
  record["auto_ssl_provider"] = nullptr;
  record["auto_ssl_provider_display_name"] = nullptr;
  record["is_autossl"] = 0;
  return record;
}

// https://api.docs.cpanel.net/openapi/cpanel/operation/list_certs/
nlohmann::json ListedCertificateRecord(const StoredCert& stored, bool configured) {
  nlohmann::json record = CertificateBase(stored.Cert.get(), stored.Id);
  const auto domains = sim::CertDomains(stored.Cert.get());
  record["created"] = stored.Created;
  record["domain_is_configured"] = configured ? 1 : 0;
  record["friendly_name"] = domains.empty() ? stored.Id : domains.front();
  record["serial"] = util::ToLower(sim::CertSerialHex(stored.Cert.get()));
  return record;
}

// https://api.docs.cpanel.net/openapi/cpanel/operation/list_keys/ and, with "text",
// https://api.docs.cpanel.net/openapi/cpanel/operation/SSL-generate_key/
nlohmann::json KeyRecord(const StoredKey& key, bool with_text) {
  nlohmann::json record = {{"created", key.Created}, {"friendly_name", key.Id}, {"id", key.Id}};
  AddKeyMembers(record, key.Public, true);
  if (with_text) record["text"] = key.Pem;
  return record;
}

// https://api.docs.cpanel.net/openapi/cpanel/operation/generate_csr/ (no modulus_length there)
nlohmann::json RequestRecord(X509_REQ* req, const std::string& id, const std::string& friendly_name,
                             std::int64_t created, const StoredKey& key) {
  nlohmann::json record = {
      {"commonName", sim::NameEntry(X509_REQ_get_subject_name(req), NID_commonName)},
      {"created", created},
      {"domains", sim::RequestDomains(req)},
      {"friendly_name", friendly_name},
      {"id", id},
      {"text", sim::ReqPem(req)},
  };
  AddKeyMembers(record, key.Public, false);
  return record;
}

}  // namespace panel_sim
