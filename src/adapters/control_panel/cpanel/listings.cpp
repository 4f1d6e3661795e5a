#include "adapters/control_panel/cpanel/listings.hpp"

#include "util/text.hpp"

namespace adapters::control_panel::cpanel {
namespace {

namespace records = uapi::records;

using Positions = std::unordered_map<std::string, std::vector<std::size_t>>;

void Add(Positions& positions, const std::string& name, std::size_t host) {
  std::vector<std::size_t>& hosts = positions[util::ToLower(name)];
  if (hosts.empty() || hosts.back() != host) hosts.push_back(host);
}

const std::vector<std::size_t>* Find(const Positions& positions, const std::string& domain) {
  const auto found = positions.find(util::ToLower(domain));
  return found == positions.end() ? nullptr : &found->second;
}

}  // namespace

InstalledHostsByName::InstalledHostsByName(std::vector<records::InstalledHost> hosts) : hosts_(std::move(hosts)) {
  for (std::size_t i = 0; i < hosts_.size(); ++i) {
    Add(by_server_name_, hosts_[i].ServerName, i);
    for (const std::string& name : hosts_[i].Domains) Add(by_other_name_, name, i);
    for (const std::string& name : hosts_[i].FQDNs) Add(by_other_name_, name, i);
  }
}

std::optional<records::Certificate> InstalledHostsByName::CertificateOf(const std::string& domain) const {
  // A website's own name wins over an alias that another website lists.
  const std::vector<std::size_t>* hosts = Find(by_server_name_, domain);
  if (hosts == nullptr) hosts = Find(by_other_name_, domain);
  if (hosts == nullptr) return records::Certificate{};
  if (hosts->size() > 1) return std::nullopt;
  const records::InstalledHost& host = hosts_[hosts->front()];
  if (!host.CertificateComplete) return std::nullopt;
  return host.Certificate;
}

DocumentRootsByName::DocumentRootsByName(const records::DomainsInfo& domains) {
  const auto add = [this](const std::string& name, const std::string& root) {
    auto [entry, added] = roots_.try_emplace(util::ToLower(name), Listed{root});
    if (!added && entry->second.Root != root) entry->second.Conflict = true;
  };
  add(domains.MainDomain.Domain, domains.MainDomain.DocumentRoot);
  for (const records::DomainInfo& addon : domains.AddonDomains) add(addon.Domain, addon.DocumentRoot);
  for (const records::DomainInfo& sub : domains.SubDomains) add(sub.Domain, sub.DocumentRoot);
  for (const std::string& parked : domains.ParkedDomains) add(parked, domains.MainDomain.DocumentRoot);
}

std::optional<std::string> DocumentRootsByName::RootOf(const std::string& domain) const {
  const auto found = roots_.find(util::ToLower(domain));
  if (found == roots_.end() || found->second.Conflict || found->second.Root.empty()) return std::nullopt;
  return found->second.Root;
}

}  // namespace adapters::control_panel::cpanel
