#include <algorithm>
#include <ctime>

#include "adapters/control_panel/cpanel/listings.hpp"
#include "adapters/control_panel/cpanel/panel.hpp"
#include "net/certificate_check.hpp"
#include "net/pem.hpp"
#include "util/format_value.hpp"
#include "util/instant.hpp"
#include "util/logger.hpp"
#include "util/text.hpp"

namespace adapters::control_panel::cpanel {
namespace {

namespace records = uapi::records;

// The id of the stored key of the installed certificate; empty when there is none. EC keys
// have no modulus, so "no modulus" must never pair a certificate with some other key.
std::string KeyIdOf(uapi::UserAPI& api, const records::Certificate& installed) {
  const std::string public_key = installed.PublicKey();
  if (public_key.empty()) return {};
  auto keys = api.ListSSLPrivateKeys(util::CancelToken{});
  if (!keys) return {};
  for (const records::PrivateKey& key : *keys) {
    if (key.PublicKey() == public_key) return key.Id;
  }
  return {};
}

// Whether `name` from a certificate covers `domain`; a wildcard stands for one whole label.
bool Covers(std::string_view name, std::string_view domain) {
  if (util::EqualsIgnoreCase(name, domain)) return true;
  const std::size_t dot = domain.find('.');
  return name.starts_with("*.") && dot != std::string_view::npos &&
         util::EqualsIgnoreCase(name.substr(2), domain.substr(dot + 1));
}

// A certificate a site may keep serving: in its dates, for the domain, and not self-signed.
bool ServesValidly(const records::Certificate& installed, const std::string& domain, std::int64_t now) {
  if (installed.Id.empty() || installed.IsSelfSigned != 0) return false;
  if (installed.NotBefore > now || installed.NotAfter <= now) return false;
  return std::any_of(installed.Domains.begin(), installed.Domains.end(),
                     [&domain](const std::string& name) { return Covers(name, domain); });
}

}  // namespace

util::Result<records::Certificate> CPanel::InstalledCertificate(uapi::UserAPI& api, const std::string& domain) {
  // Each listing is as long as the account; listing again after every install, as in a first
  // run, would grow with the square of the domains. Past a few, ask per domain.
  if (!installed_hosts_ && installed_hosts_listings_ >= kInstalledHostsListingsPerTransport) {
    installed_hosts_ = util::Fail("listed " + std::to_string(installed_hosts_listings_) + " times already");
  }
  if (!installed_hosts_) {
    ++installed_hosts_listings_;
    auto listing = api.ListInstalledHosts(util::CancelToken{});
    if (listing) {
      installed_hosts_ = InstalledHostsByName(std::move(*listing));
    } else {
      util::log::Debugf("Installed hosts not listed, asking per domain: {}", listing.error().text());
      installed_hosts_ = std::unexpected(listing.error());
    }
  }
  if (*installed_hosts_) {
    if (auto listed = (*installed_hosts_)->CertificateOf(domain)) return *listed;
  }
  auto details = api.CurrentlyInstalledOnDomainCertificate(util::CancelToken{}, domain);
  if (!details) return std::unexpected(details.error());
  return details->Certificate;
}

util::Result<std::shared_ptr<const core::models::ControlPanelSSLInfo>> CPanel::InspectDomainCertificate(
    const std::string& domain) {
  auto api = Transport();
  if (!api) return std::unexpected(api.error());
  auto installed = InstalledCertificate(**api, domain);
  if (!installed) return std::unexpected(installed.error());
  const records::Certificate& cert = *installed;
  return std::make_shared<const core::models::ControlPanelSSLInfo>(core::models::ControlPanelSSLInfo{
      .Id = cert.Id,
      .Subject = cert.SubjectText,
      .Issuer = cert.IssuerText,
      .NotBefore = cert.GetNotBeforeTime(),
      .Expires = cert.GetNotAfterTime(),
      .SerialNumber = {},
      .ModulusSha1 = cert.GetModulusSha1(),
  });
}

util::Result<std::string> CPanel::CreateSingleDomainCSR(
    const std::string& domain, std::shared_ptr<const core::models::CertificateSigningRequestProperties> props) {
  auto api = Transport();
  if (!api) return std::unexpected(api.error());
  // Failing look-ups only mean that no key is reused.
  auto installed = InstalledCertificate(**api, domain);
  std::string keyId = installed ? KeyIdOf(**api, *installed) : std::string{};
  if (keyId.empty()) {
    auto generated = (*api)->GeneratePrivateKey(util::CancelToken{});
    if (!generated) return std::unexpected(generated.error());
    keyId = generated->Id;
  }
  const std::vector<std::string> domains{domain};
  util::log::Info("Generating CSR for domains:  " + util::FormatList(domains));
  auto request =
      (*api)->GenerateCertificateSigningRequest(util::CancelToken{}, domains, keyId, props->Country, props->Locality,
                                                props->Organization, props->StateOrProvince);
  if (!request) return std::unexpected(request.error());
  return request->CertificateText;
}

util::Result<std::string> CPanel::InstallPemOnDomain(const std::string& domain, const std::string& pem) {
  auto parts = net::ParsePem(pem);
  if (!parts) return std::unexpected(parts.error());
  // The provider's record may claim what the certificate does not hold: the certificate itself
  // is judged before it can take the place of what the site serves.
  const std::int64_t now = std::time(nullptr);
  const std::string refused = "refusing to install the certificate for " + domain + ": ";
  auto checked = net::CheckCertificate(parts->outCert, parts->outChain, domain, now);
  if (!checked) return util::FailWrap(refused, checked.error());
  if (auto api = Transport(); api) {
    if (auto installed = InstalledCertificate(**api, domain);
        installed && ServesValidly(*installed, domain, now) && checked->NotAfter < installed->NotAfter) {
      return util::Fail(refused + "it expires at " + util::Instant::FromUnix(checked->NotAfter).Format() +
                        ", before the installed certificate, valid until " +
                        util::Instant::FromUnix(installed->NotAfter).Format());
    }
  }
  return InstallCertificateOnDomain(domain, parts->outCert, parts->outKey, checked->Chain);
}

util::Result<std::string> CPanel::InstallCertificateOnDomain(const std::string& domain, const std::string& cert,
                                                             const std::string& key, const std::string& chain) {
  auto api = Transport();
  if (!api) return std::unexpected(api.error());
  auto installed = (*api)->InstallSSLOnDomain(util::CancelToken{}, domain, cert, key, chain);
  // Even a failed install may have changed what some website serves.
  if (installed_hosts_ && *installed_hosts_) installed_hosts_.reset();
  if (!installed) return std::unexpected(installed.error());
  return installed->CertID;
}

// Nothing in the agent needs these; they stay unsupported until it does.
util::Result<std::string> CPanel::CreatePrivateKey() { return util::Fail("move me to UserAPI"); }

util::Status CPanel::RemovePem(const std::string&, const std::string&) { return util::Fail("implement me"); }

util::Status CPanel::RemoveCertificate(const std::string&, const std::string&, const std::string&) {
  return util::Fail("move me to UserAPI");
}

util::Result<std::vector<core::models::ControlPanelSSLInfo>> CPanel::ListInstalledCertificates() {
  return util::Fail("move me to UserAPI");
}

}  // namespace adapters::control_panel::cpanel
