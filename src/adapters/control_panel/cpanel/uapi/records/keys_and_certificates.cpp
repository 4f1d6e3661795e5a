#include "adapters/control_panel/cpanel/uapi/records/keys_and_certificates.hpp"

#include "util/sha1.hpp"

namespace adapters::control_panel::cpanel::uapi::records {
namespace {

// Whether a certificate object gives every member the agent reads from it.
bool DescribesFully(const Json& certificate) {
  if (!certificate.is_object()) return false;
  for (const char* name : {"id", "subject_text", "issuer_text", "not_before", "not_after", "modulus"}) {
    const Json* member = util::json::FindMember(certificate, name);
    if (member == nullptr || member->is_null()) return false;
  }
  return true;
}

}  // namespace

util::Instant Certificate::GetNotAfterTime() const { return util::Instant::FromUnixLocal(NotAfter); }

util::Instant Certificate::GetNotBeforeTime() const { return util::Instant::FromUnixLocal(NotBefore); }

std::string Certificate::GetModulusSha1() const { return util::Sha1Hex(Modulus); }

util::Status Decode(const Json& value, Certificate& out) {
  return DecodeObject(value, "Certificate", out, [](Fields& f, Certificate& r) {
    f.TextList("domains", r.Domains)
        .Text("id", r.Id)
        .Int("is_self_signed", r.IsSelfSigned)
        .Text("issuer.commonName", r.IssuerCommonName)
        .Text("issuer.organizationName", r.IssuerOrgName)
        .Text("issuer_text", r.IssuerText)
        .Text("modulus", r.Modulus)
        .Int("modulus_length", r.ModulusLength)
        .Int("not_after", r.NotAfter)
        .Int("not_before", r.NotBefore)
        .Text("signature_algorithm", r.SignatureAlgorithm)
        .Text("subject.commonName", r.SubjectCommonName)
        .Text("subject_text", r.SubjectText)
        .Text("validation_type", r.ValidationType);
  });
}

util::Status Decode(const Json& value, CertificateDetails& out) {
  return DecodeObject(value, "CertificateDetails", out, [](Fields& f, CertificateDetails& r) {
    f.TextList("aliases", r.Aliases).Record("certificate", r.Certificate).Text("host", r.Host);
  });
}

util::Status Decode(const Json& value, CertificateInfo& out) {
  return DecodeObject(value, "CertificateInfo", out, [](Fields& f, CertificateInfo& r) {
    f.Text("id", r.Id)
        .Text("subject.commonName", r.Subject)
        .Text("issuer.commonName", r.Issuer)
        .Int("not_before", r.NotBefore);
  });
}

util::Status Decode(const Json& value, InstalledCertificate& out) {
  return DecodeObject(value, "InstalledCertificate", out,
                      [](Fields& f, InstalledCertificate& r) { f.Record("certificate", r.Certificate); });
}

util::Status Decode(const Json& value, InstalledHost& out) {
  return DecodeObject(value, "InstalledHost", out, [](Fields& f, InstalledHost& r) {
    f.Member("certificate",
             [&r](const Json& certificate) {
               if (auto decoded = Decode(certificate, r.Certificate); !decoded) return decoded;
               r.CertificateComplete = DescribesFully(certificate);
               return util::Status{};
             })
        .Text("servername", r.ServerName)
        .TextList("domains", r.Domains)
        .TextList("fqdns", r.FQDNs);
  });
}

util::Status Decode(const Json& value, PrivateKey& out) {
  return DecodeObject(value, "PrivateKey", out, [](Fields& f, PrivateKey& r) {
    f.OptionalText("ecdsa_curve_name", r.EcdsaCurveName)
        .OptionalText("ecdsa_public", r.EcdsaPublic)
        .Text("friendly_name", r.FriendlyName)
        .Text("id", r.Id)
        .Text("key_algorithm", r.KeyAlgorithm)
        .Text("modulus", r.Modulus)
        .Int("modulus_length", r.ModulusLength)
        .Text("text", r.Text);
  });
}

util::Status Decode(const Json& value, CertificateRequest& out) {
  return DecodeObject(value, "CertificateRequest", out, [](Fields& f, CertificateRequest& r) {
    f.Text("commonName", r.CommonName)
        .TextList("domains", r.Domains)
        .OptionalText("ecdsa_curve_name", r.EcdsaCurveName)
        .OptionalText("ecdsa_public", r.EcdsaPublic)
        .Text("friendly_name", r.FriendlyName)
        .Text("id", r.ID)
        .Text("key_algorithm", r.KeyAlgorithm)
        .Text("modulus", r.Modulus)
        .Int("modulus_length", r.ModulusLength)
        .Text("text", r.CertificateText);
  });
}

util::Status Decode(const Json& value, SSLInstallationResult& out) {
  return DecodeObject(value, "SSLInstallationResult", out, [](Fields& f, SSLInstallationResult& r) {
    f.Text("action", r.Action)
        .Text("cert_id", r.CertID)
        .Text("domain", r.Domain)
        .TextList("extra_certificate_domains", r.ExtraCertificateDomains)
        .Text("html", r.HTML)
        .Text("ip", r.IP)
        .Text("key_id", r.KeyID)
        .Text("message", r.Message)
        .Text("statusmsg", r.StatusMessage)
        .Text("user", r.User)
        .TextList("warning_domains", r.WarningDomains)
        .TextList("working_domains", r.WorkingDomains);
  });
}

}  // namespace adapters::control_panel::cpanel::uapi::records
