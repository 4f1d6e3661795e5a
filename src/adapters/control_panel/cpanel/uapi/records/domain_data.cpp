#include "adapters/control_panel/cpanel/uapi/records/domain_data.hpp"

namespace adapters::control_panel::cpanel::uapi::records {

std::vector<std::string> DomainDataList::AllDomains() const {
  std::vector<std::string> all{MainDomain};
  for (const auto* group : {&AddonDomains, &ParkedDomains, &SubDomains})
    all.insert(all.end(), group->begin(), group->end());
  return all;
}

// Only the document root is acted on. cPanel's schema types the flags (hascgi, port, ...) as
// integers while every documented example sends them as text, and leaves ipv6 out
// (https://api.docs.cpanel.net/openapi/cpanel/operation/single_domain_data/): the rest is
// read whatever its type.
util::Status Decode(const Json& value, VirtualHost& out) {
  return DecodeObject(value, "VirtualHost", out, [](Fields& f, VirtualHost& r) {
    f.Text("documentroot", r.DocumentRoot)
        .LooseText("domain", r.Domain)
        .LooseText("hascgi", r.HasCGI)
        .LooseText("homedir", r.HomeDir)
        .LooseText("ip", r.IP)
        .OptionalText("ipv6", r.IPv6)
        .LooseText("owner", r.Owner)
        .LooseText("serveralias", r.ServerAlias)
        .LooseText("servername", r.ServerName)
        .LooseText("status", r.Status)
        .LooseText("type", r.Type)
        .LooseText("user", r.User);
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

namespace {

// The documented example gives the main domain as one object, the schema as a list of them
// (https://api.docs.cpanel.net/openapi/cpanel/operation/domains_data/): the first one counts.
util::Status DecodeMainDomain(const Json& value, DomainInfo& out) {
  if (value.is_array()) return value.empty() ? util::Status{} : Decode(value.front(), out);
  return Decode(value, out);
}

// Parked domains are names in the documented example and objects in the schema.
util::Status DecodeParkedDomains(const Json& value, std::vector<std::string>& out) {
  if (value.is_null()) return {};
  if (!value.is_array()) return std::unexpected(util::json::TypeMismatch(value, "parked_domains", "a list"));
  std::vector<std::string> names;
  for (const Json& item : value) {
    if (item.is_object()) {
      DomainInfo parked;
      if (auto decoded = Decode(item, parked); !decoded) return decoded;
      names.push_back(std::move(parked.Domain));
    } else if (item.is_string()) {
      names.push_back(item.get<std::string>());
    } else {
      return std::unexpected(util::json::TypeMismatch(item, "parked_domains", "text"));
    }
  }
  out = std::move(names);
  return {};
}

}  // namespace

util::Status Decode(const Json& value, DomainsInfo& out) {
  return DecodeObject(value, "DomainsInfo", out, [](Fields& f, DomainsInfo& r) {
    f.Record("addon_domains", r.AddonDomains)
        .Record("sub_domains", r.SubDomains)
        .Member("parked_domains", [&r](const Json& parked) { return DecodeParkedDomains(parked, r.ParkedDomains); })
        .Member("main_domain", [&r](const Json& main) { return DecodeMainDomain(main, r.MainDomain); });
  });
}

}  // namespace adapters::control_panel::cpanel::uapi::records
