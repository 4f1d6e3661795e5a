#include "adapters/control_panel/cpanel/uapi/records/keys_and_certificates.hpp"

#include "net/sha1.hpp"
#include "util/text.hpp"

namespace adapters::control_panel::cpanel::uapi::records {
namespace {

// Whether a certificate object gives every member the agent reads from it.
bool DescribesFully(const Json& certificate) {
  if (!certificate.is_object()) return false;
  const auto given = [&certificate](const char* name) {
    const Json* member = util::json::FindMember(certificate, name);
    return member != nullptr && !member->is_null();
  };
  for (const char* name : {"id", "subject_text", "issuer_text", "not_before", "not_after"}) {
    if (!given(name)) return false;
  }
  return given("modulus") || given("ecdsa_public");
}

std::string_view WithoutLeadingZeros(std::string_view hex) {
  const std::size_t first = hex.find_first_not_of('0');
  return first == std::string_view::npos ? std::string_view{} : hex.substr(first);
}

std::string PublicKeyOf(const std::string& modulus, const std::optional<std::string>& ecdsa_public) {
  if (!modulus.empty()) return modulus;
  return util::ToLower(ecdsa_public.value_or(""));
}

}  // namespace

bool SamePublicKey(std::string_view a, std::string_view b) {
  const std::string_view left = WithoutLeadingZeros(a);
  return !left.empty() && util::EqualsIgnoreCase(left, WithoutLeadingZeros(b));
}

std::string Certificate::PublicKey() const { return PublicKeyOf(Modulus, EcdsaPublic); }

std::string PrivateKey::PublicKey() const { return PublicKeyOf(Modulus, EcdsaPublic); }

util::Instant Certificate::GetNotAfterTime() const { return util::Instant::FromUnixLocal(NotAfter); }

util::Instant Certificate::GetNotBeforeTime() const { return util::Instant::FromUnixLocal(NotBefore); }

std::string Certificate::GetModulusSha1() const {
  if (Modulus.empty() && EcdsaPublic) return net::Sha1Hex(util::ToLower(*EcdsaPublic));
  return net::Sha1Hex(Modulus);
}

// What the agent acts on is read strictly; the rest in whatever type cPanel sends.
util::Status Decode(const Json& value, Certificate& out) {
  return DecodeObject(value, "Certificate", out, [](Fields& f, Certificate& r) {
    f.LooseTextList("domains", r.Domains)
        .OptionalText("ecdsa_public", r.EcdsaPublic)
        .Text("id", r.Id)
        .LooseInt("is_self_signed", r.IsSelfSigned)
        .LooseText("issuer.commonName", r.IssuerCommonName)
        .LooseText("issuer.organizationName", r.IssuerOrgName)
        .Text("issuer_text", r.IssuerText)
        .LooseText("key_algorithm", r.KeyAlgorithm)
        .Text("modulus", r.Modulus)
        .LooseInt("modulus_length", r.ModulusLength)
        .Int("not_after", r.NotAfter)
        .Int("not_before", r.NotBefore)
        .LooseText("signature_algorithm", r.SignatureAlgorithm)
        .LooseText("subject.commonName", r.SubjectCommonName)
        .Text("subject_text", r.SubjectText)
        .LooseText("validation_type", r.ValidationType);
  });
}

util::Status Decode(const Json& value, CertificateDetails& out) {
  return DecodeObject(value, "CertificateDetails", out, [](Fields& f, CertificateDetails& r) {
    f.LooseTextList("aliases", r.Aliases).Record("certificate", r.Certificate).LooseText("host", r.Host);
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
        .LooseText("friendly_name", r.FriendlyName)
        .Text("id", r.Id)
        .LooseText("key_algorithm", r.KeyAlgorithm)
        .Text("modulus", r.Modulus)
        .LooseInt("modulus_length", r.ModulusLength)
        .LooseText("text", r.Text);
  });
}

util::Status Decode(const Json& value, CertificateRequest& out) {
  return DecodeObject(value, "CertificateRequest", out, [](Fields& f, CertificateRequest& r) {
    f.LooseText("commonName", r.CommonName)
        .LooseTextList("domains", r.Domains)
        .OptionalText("ecdsa_curve_name", r.EcdsaCurveName)
        .OptionalText("ecdsa_public", r.EcdsaPublic)
        .LooseText("friendly_name", r.FriendlyName)
        .LooseText("id", r.ID)
        .LooseText("key_algorithm", r.KeyAlgorithm)
        .LooseText("modulus", r.Modulus)
        .LooseInt("modulus_length", r.ModulusLength)
        .Text("text", r.CertificateText);
  });
}

util::Status Decode(const Json& value, SSLInstallationResult& out) {
  return DecodeObject(value, "SSLInstallationResult", out, [](Fields& f, SSLInstallationResult& r) {
    f.LooseText("action", r.Action)
        .Text("cert_id", r.CertID)
        .LooseText("domain", r.Domain)
        .LooseTextList("extra_certificate_domains", r.ExtraCertificateDomains)
        .LooseText("html", r.HTML)
        .LooseText("ip", r.IP)
        .LooseText("key_id", r.KeyID)
        .LooseText("message", r.Message)
        .LooseText("statusmsg", r.StatusMessage)
        .LooseText("user", r.User)
        .LooseTextList("warning_domains", r.WarningDomains)
        .LooseTextList("working_domains", r.WorkingDomains);
  });
}

}  // namespace adapters::control_panel::cpanel::uapi::records
