/*
 * Builds the account's domain list from two panel calls, one for the domains and one for the
 * installed certificates. The certificates are first indexed by subject, then each domain looks up
 * its own name in that index. If either call fails, the whole listing fails and no partial list is
 * returned.
 */
#include <map>

#include "adapters/control_panel/cpanel/uapi/calls.hpp"
#include "adapters/control_panel/cpanel/uapi/fetch.hpp"
#include "adapters/control_panel/cpanel/uapi/web/user_web_api.hpp"
#include "util/logger.hpp"

namespace adapters::control_panel::cpanel::uapi::web {
namespace {

using core::models::ControlPanelSSLInfo;
using SSLBySubject = std::map<std::string, std::shared_ptr<const ControlPanelSSLInfo>>;

// Installed certificates filed under their subject's common name; the last one of a name wins.
SSLBySubject FileBySubject(const std::vector<records::InstalledCertificate>& installed) {
  SSLBySubject filed;
  for (const records::InstalledCertificate& entry : installed) {
    // An entry without a certificate has nothing to file.
    if (!entry.Certificate) continue;
    const records::CertificateInfo& info = *entry.Certificate;
    // Assigning through the index replaces an earlier entry of the same subject, which gives the
    // last one its precedence.
    filed[info.Subject] = std::make_shared<const ControlPanelSSLInfo>(
        ControlPanelSSLInfo{.Id = info.Id, .Subject = info.Subject, .Issuer = info.Issuer});
  }
  return filed;
}

}  // namespace

util::Result<std::vector<std::shared_ptr<core::models::Domain>>> UserWebAPI::ListDomains() {
  auto listed = Fetch(*this, util::CancelToken{}, calls::DomainsData());
  if (!listed) return std::unexpected(listed.error());
  const records::DomainsInfo& info = *listed;
  // Only the certificate of each installed host is wanted here.
  std::vector<records::InstalledCertificate> installed;
  // Into fills the local vector from the reply, so the index can be built only after Send has
  // succeeded.
  if (auto sent = Send(util::CancelToken{}, calls::ListInstalledHosts(), Into(installed)); !sent) {
    return std::unexpected(sent.error());
  }
  const SSLBySubject filed = FileBySubject(installed);

  std::vector<std::shared_ptr<core::models::Domain>> domains;
  const auto add = [&](std::string_view kind, const std::string& name, const std::string& root) {
    util::log::Debugf("Found {} {} with document root {}", kind, name, root);
    // The name must equal the subject exactly: a certificate for "*.example.com" is not found for
    // "shop.example.com", and that domain gets a null certificate.
    const auto ssl = filed.find(name);
    domains.push_back(core::models::NewDomain(name, root, ssl == filed.end() ? nullptr : ssl->second));
  };
  add("main domain", info.MainDomain.Domain, info.MainDomain.DocumentRoot);
  for (const records::DomainInfo& addon : info.AddonDomains) add("addon domain", addon.Domain, addon.DocumentRoot);
  for (const records::DomainInfo& sub : info.SubDomains) add("subdomain", sub.Domain, sub.DocumentRoot);
  // Parked domains are listed by name alone, so they take the main domain's document root.
  for (const std::string& parked : info.ParkedDomains) add("parked domain", parked, info.MainDomain.DocumentRoot);
  return domains;
}

}  // namespace adapters::control_panel::cpanel::uapi::web
