#include "adapters/control_panel/cpanel/listings.hpp"

#include <algorithm>

#include "util/text.hpp"

namespace adapters::control_panel::cpanel {
namespace {

namespace records = uapi::records;

bool Names(const std::vector<std::string>& names, const std::string& domain) {
  return std::any_of(names.begin(), names.end(),
                     [&domain](const std::string& name) { return util::EqualsIgnoreCase(name, domain); });
}

// The one website the predicate picks; `ambiguous` is set when more than one does.
template <class Pred>
const records::InstalledHost* OnlyHost(const std::vector<records::InstalledHost>& hosts, bool& ambiguous, Pred pred) {
  const records::InstalledHost* found = nullptr;
  for (const records::InstalledHost& host : hosts) {
    if (!pred(host)) continue;
    if (found != nullptr) ambiguous = true;
    found = &host;
  }
  return found;
}

}  // namespace

std::optional<records::Certificate> ListedCertificate(const std::vector<records::InstalledHost>& hosts,
                                                      const std::string& domain) {
  bool ambiguous = false;
  // A website's own name wins over an alias that another website lists.
  const records::InstalledHost* host = OnlyHost(hosts, ambiguous, [&domain](const records::InstalledHost& h) {
    return util::EqualsIgnoreCase(h.ServerName, domain);
  });
  if (host == nullptr && !ambiguous) {
    host = OnlyHost(hosts, ambiguous, [&domain](const records::InstalledHost& h) {
      return Names(h.Domains, domain) || Names(h.FQDNs, domain);
    });
  }
  if (ambiguous) return std::nullopt;
  if (host == nullptr) return records::Certificate{};
  if (!host->CertificateComplete) return std::nullopt;
  return host->Certificate;
}

std::optional<std::string> ListedDocumentRoot(const records::DomainsInfo& domains, const std::string& domain) {
  std::optional<std::string> root;
  bool conflict = false;
  const auto consider = [&](const std::string& name, const std::string& documentRoot) {
    if (!util::EqualsIgnoreCase(name, domain)) return;
    if (root && *root != documentRoot) conflict = true;
    root = documentRoot;
  };
  consider(domains.MainDomain.Domain, domains.MainDomain.DocumentRoot);
  for (const records::DomainInfo& addon : domains.AddonDomains) consider(addon.Domain, addon.DocumentRoot);
  for (const records::DomainInfo& sub : domains.SubDomains) consider(sub.Domain, sub.DocumentRoot);
  for (const std::string& parked : domains.ParkedDomains) consider(parked, domains.MainDomain.DocumentRoot);
  if (conflict || !root || root->empty()) return std::nullopt;
  return root;
}

}  // namespace adapters::control_panel::cpanel
