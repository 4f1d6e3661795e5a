#include "adapters/control_panel/cpanel/uapi/records/domain_data.hpp"

namespace adapters::control_panel::cpanel::uapi::records {

std::vector<std::string> DomainDataList::AllDomains() const {
  std::vector<std::string> all{MainDomain};
  for (const auto* group : {&AddonDomains, &ParkedDomains, &SubDomains})
    all.insert(all.end(), group->begin(), group->end());
  return all;
}

util::Status Decode(const Json& value, VirtualHost& out) {
  return DecodeObject(value, "VirtualHost", out, [](Fields& f, VirtualHost& r) {
    f.Text("documentroot", r.DocumentRoot)
        .Text("domain", r.Domain)
        .Text("hascgi", r.HasCGI)
        .Text("homedir", r.HomeDir)
        .Text("ip", r.IP)
        .OptionalText("ipv6", r.IPv6)
        .Text("owner", r.Owner)
        .Text("serveralias", r.ServerAlias)
        .Text("servername", r.ServerName)
        .Text("status", r.Status)
        .Text("type", r.Type)
        .Text("user", r.User);
  });
}

util::Status Decode(const Json& value, DomainInfo& out) {
  return DecodeObject(value, "DomainInfo", out, [](Fields& f, DomainInfo& r) {
    f.Text("domain", r.Domain).Text("documentroot", r.DocumentRoot);
  });
}

util::Status Decode(const Json& value, DomainDataList& out) {
  return DecodeObject(value, "DomainDataList", out, [](Fields& f, DomainDataList& r) {
    f.TextList("addon_domains", r.AddonDomains)
        .Text("main_domain", r.MainDomain)
        .TextList("parked_domains", r.ParkedDomains)
        .TextList("sub_domains", r.SubDomains);
  });
}

util::Status Decode(const Json& value, DomainsInfo& out) {
  return DecodeObject(value, "DomainsInfo", out, [](Fields& f, DomainsInfo& r) {
    f.Record("addon_domains", r.AddonDomains)
        .Record("sub_domains", r.SubDomains)
        .TextList("parked_domains", r.ParkedDomains)
        .Record("main_domain", r.MainDomain);
  });
}

}  // namespace adapters::control_panel::cpanel::uapi::records
