#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/control_panel/cpanel/uapi/records/decode.hpp"
#include "util/instant.hpp"

namespace adapters::control_panel::cpanel::uapi::records {

// Whether two public keys as cPanel writes them (an RSA modulus or a compressed EC point, in
// hexadecimal) are the same key: letter case and leading zeros do not count, and an empty
// key matches nothing.
bool SamePublicKey(std::string_view a, std::string_view b);

// A certificate as cPanel describes it; the dates are whole seconds since the epoch. The
// modulus is null and the compressed EC point given instead where the key is no RSA key
// (https://api.docs.cpanel.net/openapi/cpanel/operation/installed_host/).
struct Certificate {
  std::vector<std::string> Domains{};
  std::optional<std::string> EcdsaPublic{};
  std::string Id{};
  std::int64_t IsSelfSigned = 0;
  std::string IssuerCommonName{};
  std::string IssuerOrgName{};
  std::string IssuerText{};
  std::string KeyAlgorithm{};
  std::string Modulus{};
  std::int64_t ModulusLength = 0;
  std::int64_t NotAfter = 0;
  std::int64_t NotBefore = 0;
  std::string SignatureAlgorithm{};
  std::string SubjectCommonName{};
  std::string SubjectText{};
  std::string ValidationType{};

  // In the host's local zone; 0 is the epoch itself, not "unset".
  util::Instant GetNotAfterTime() const;
  util::Instant GetNotBeforeTime() const;
  // The RSA modulus, else the EC point; empty when cPanel gave neither.
  std::string PublicKey() const;
  // Identifies the public key: SHA-1 of the modulus text exactly as received; for an EC key,
  // which has no modulus, SHA-1 of its compressed point in lower-case hexadecimal.
  std::string GetModulusSha1() const;
};

// The certificate installed for a host.
struct CertificateDetails {
  std::vector<std::string> Aliases{};
  records::Certificate Certificate{};
  std::string Host{};
};

struct CertificateInfo {
  std::string Id{};
  std::string Subject{};
  std::string Issuer{};
  std::int64_t NotBefore = 0;
};

// One entry of the installed-hosts list.
struct InstalledCertificate {
  std::optional<CertificateInfo> Certificate{};
};

// The same entry read whole: one website, the names it answers to and the certificate it
// serves.
struct InstalledHost {
  records::Certificate Certificate{};
  // Whether the reply gave every member of the certificate that describes it to the agent;
  // without one of them the entry cannot stand in for the per-domain answer.
  bool CertificateComplete = false;
  std::string ServerName{};
  std::vector<std::string> Domains{};
  std::vector<std::string> FQDNs{};
};

struct PrivateKey {
  std::optional<std::string> EcdsaCurveName{};
  std::optional<std::string> EcdsaPublic{};
  std::string FriendlyName{};
  std::string Id{};
  std::string KeyAlgorithm{};
  std::string Modulus{};
  std::int64_t ModulusLength = 0;
  std::string Text{};

  // The RSA modulus, else the EC point; empty when cPanel gave neither.
  std::string PublicKey() const;
};

struct CertificateRequest {
  std::string CommonName{};
  std::vector<std::string> Domains{};
  std::optional<std::string> EcdsaCurveName{};
  std::optional<std::string> EcdsaPublic{};
  std::string FriendlyName{};
  std::string ID{};
  std::string KeyAlgorithm{};
  std::string Modulus{};
  std::int64_t ModulusLength = 0;
  std::string CertificateText{};
};

struct SSLInstallationResult {
  std::string Action{};
  std::string CertID{};
  std::string Domain{};
  std::vector<std::string> ExtraCertificateDomains{};
  std::string HTML{};
  std::string IP{};
  std::string KeyID{};
  std::string Message{};
  std::string StatusMessage{};
  std::string User{};
  std::vector<std::string> WarningDomains{};
  std::vector<std::string> WorkingDomains{};
};

util::Status Decode(const Json& value, Certificate& out);
util::Status Decode(const Json& value, CertificateDetails& out);
util::Status Decode(const Json& value, CertificateInfo& out);
util::Status Decode(const Json& value, InstalledCertificate& out);
util::Status Decode(const Json& value, InstalledHost& out);
util::Status Decode(const Json& value, PrivateKey& out);
util::Status Decode(const Json& value, CertificateRequest& out);
util::Status Decode(const Json& value, SSLInstallationResult& out);

}  // namespace adapters::control_panel::cpanel::uapi::records
