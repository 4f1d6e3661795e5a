#pragma once

// The JSON that cPanel would send for a record, so that a test can script a transport's
// reply from the record it means and the adapter still decodes it on the production path.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "adapters/control_panel/cpanel/uapi/records/cron_job.hpp"
#include "adapters/control_panel/cpanel/uapi/records/domain_data.hpp"
#include "adapters/control_panel/cpanel/uapi/records/file_info.hpp"
#include "adapters/control_panel/cpanel/uapi/records/keys_and_certificates.hpp"
#include "adapters/control_panel/cpanel/uapi/records/token.hpp"

namespace adapters::control_panel::cpanel::uapi::records {

inline void to_json(nlohmann::json& j, const Certificate& r) {
  j = {{"domains", r.Domains},
       {"id", r.Id},
       {"is_self_signed", r.IsSelfSigned},
       {"issuer.commonName", r.IssuerCommonName},
       {"issuer.organizationName", r.IssuerOrgName},
       {"issuer_text", r.IssuerText},
       {"key_algorithm", r.KeyAlgorithm},
       {"modulus", r.Modulus},
       {"modulus_length", r.ModulusLength},
       {"not_after", r.NotAfter},
       {"not_before", r.NotBefore},
       {"signature_algorithm", r.SignatureAlgorithm},
       {"subject.commonName", r.SubjectCommonName},
       {"subject_text", r.SubjectText},
       {"validation_type", r.ValidationType}};
  if (r.EcdsaPublic) {
    j["ecdsa_public"] = *r.EcdsaPublic;
    if (r.Modulus.empty()) j["modulus"] = nullptr;
  }
}

inline void to_json(nlohmann::json& j, const CertificateDetails& r) {
  j = {{"aliases", r.Aliases}, {"certificate", r.Certificate}, {"host", r.Host}};
}

// An incomplete entry leaves out the certificate's id, as a reply that lacks a member would.
inline void to_json(nlohmann::json& j, const InstalledHost& r) {
  nlohmann::json certificate = r.Certificate;
  if (!r.CertificateComplete) certificate.erase("id");
  j = {{"certificate", certificate}, {"servername", r.ServerName}, {"domains", r.Domains}, {"fqdns", r.FQDNs}};
}

inline void to_json(nlohmann::json& j, const PrivateKey& r) {
  j = {{"id", r.Id}, {"modulus", r.Modulus}, {"friendly_name", r.FriendlyName}, {"text", r.Text}};
  if (r.EcdsaPublic) j["ecdsa_public"] = *r.EcdsaPublic;
}

inline void to_json(nlohmann::json& j, const CertificateRequest& r) {
  j = {{"id", r.ID}, {"text", r.CertificateText}, {"domains", r.Domains}};
}

inline void to_json(nlohmann::json& j, const SSLInstallationResult& r) {
  j = {{"cert_id", r.CertID}, {"domain", r.Domain}, {"key_id", r.KeyID}};
}

inline void to_json(nlohmann::json& j, const DomainInfo& r) {
  j = {{"domain", r.Domain}, {"documentroot", r.DocumentRoot}};
}

inline void to_json(nlohmann::json& j, const DomainsInfo& r) {
  j = {{"main_domain", r.MainDomain},
       {"addon_domains", r.AddonDomains},
       {"sub_domains", r.SubDomains},
       {"parked_domains", r.ParkedDomains}};
}

inline void to_json(nlohmann::json& j, const VirtualHost& r) {
  j = {{"documentroot", r.DocumentRoot}, {"domain", r.Domain}, {"servername", r.ServerName}};
}

inline void to_json(nlohmann::json& j, const CronJob& r) {
  j = {{"minute", r.Minute},   {"hour", r.Hour},       {"day", r.Day},        {"month", r.Month},
       {"weekday", r.Weekday}, {"linekey", r.LineKey}, {"command", r.Command}};
  if (r.Line != 0) j["count"] = r.Line;
}

inline void to_json(nlohmann::json& j, const ModifiedFileInfo& r) { j = {{"path", r.Path}}; }

inline void to_json(nlohmann::json& j, const TokenCreateFullAccessResult& r) {
  j = {{"token", r.Token}, {"create_time", r.CreatedTime}};
}

}  // namespace adapters::control_panel::cpanel::uapi::records

namespace testing_support {

template <class Record>
std::string PayloadOf(const Record& record) {
  return nlohmann::json(record).dump();
}

// The listing of domains that `DomainInfo list_domains` answers with `main` as main domain.
inline std::string DomainListing(const std::string& main, const std::vector<std::string>& addon = {}) {
  return nlohmann::json{{"main_domain", main},
                        {"addon_domains", addon},
                        {"parked_domains", nlohmann::json::array()},
                        {"sub_domains", nlohmann::json::array()}}
      .dump();
}

}  // namespace testing_support
