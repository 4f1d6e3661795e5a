#include "panel_sim/records.hpp"

#include <openssl/objects.h>

namespace panel_sim {

nlohmann::json CertificateRecord(X509* cert, const std::string& id) {
  sim::KeyPtr key(X509_get_pubkey(cert));
  const std::string modulus = sim::ModulusHex(key.get()).value_or("");
  X509_NAME* subject = X509_get_subject_name(cert);
  X509_NAME* issuer = X509_get_issuer_name(cert);
  const bool self_signed = X509_NAME_cmp(subject, issuer) == 0;
  return {
      {"domains", sim::CertDomains(cert)},
      {"id", id},
      {"is_self_signed", self_signed ? 1 : 0},
      {"issuer.commonName", sim::NameEntry(issuer, NID_commonName)},
      {"issuer.organizationName", sim::NameEntry(issuer, NID_organizationName)},
      {"issuer_text", sim::NameText(issuer)},
      {"modulus", modulus},
      {"modulus_length", sim::KeyBits(key.get())},
      {"not_after", sim::CertNotAfter(cert)},
      {"not_before", sim::CertNotBefore(cert)},
      {"signature_algorithm", OBJ_nid2ln(X509_get_signature_nid(cert))},
      {"subject.commonName", sim::NameEntry(subject, NID_commonName)},
      {"subject_text", sim::NameText(subject)},
      {"validation_type", self_signed ? "" : "dv"},
  };
}

nlohmann::json KeyRecord(const StoredKey& key, bool with_text) {
  nlohmann::json record = {
      {"ecdsa_curve_name", nullptr},      {"ecdsa_public", nullptr}, {"friendly_name", key.Id},    {"id", key.Id},
      {"key_algorithm", "rsaEncryption"}, {"modulus", key.Modulus},  {"modulus_length", key.Bits},
  };
  if (with_text) record["text"] = key.Pem;
  return record;
}

nlohmann::json RequestRecord(X509_REQ* req, const std::string& id, const StoredKey& key) {
  return {
      {"commonName", sim::NameEntry(X509_REQ_get_subject_name(req), NID_commonName)},
      {"domains", sim::RequestDomains(req)},
      {"ecdsa_curve_name", nullptr},
      {"ecdsa_public", nullptr},
      {"friendly_name", id},
      {"id", id},
      {"key_algorithm", "rsaEncryption"},
      {"modulus", key.Modulus},
      {"modulus_length", key.Bits},
      {"text", sim::ReqPem(req)},
  };
}

}  // namespace panel_sim
