#include <map>

#include "panel_sim/api.hpp"

namespace panel_sim {
namespace {

nlohmann::json Names(const std::vector<DomainEntry>& domains, const std::string& type) {
  nlohmann::json names = nlohmann::json::array();
  for (const auto& entry : domains) {
    if (entry.Type == type) names.push_back(entry.Domain);
  }
  return names;
}

nlohmann::json Info(const DomainEntry& entry) {
  return {{"domain", entry.Domain}, {"documentroot", entry.DocumentRoot}};
}

Reply ListDomainsCall(const Context& context, const Params&) {
  const auto domains = context.account.Domains();
  return Succeed({{"main_domain", domains.front().Domain},
                  {"addon_domains", Names(domains, "addon_domain")},
                  {"parked_domains", Names(domains, "parked_domain")},
                  {"sub_domains", Names(domains, "sub_domain")}});
}

Reply DomainsDataCall(const Context& context, const Params&) {
  const auto domains = context.account.Domains();
  nlohmann::json addon = nlohmann::json::array();
  nlohmann::json sub = nlohmann::json::array();
  for (const auto& entry : domains) {
    if (entry.Type == "addon_domain") addon.push_back(Info(entry));
    if (entry.Type == "sub_domain") sub.push_back(Info(entry));
  }
  return Succeed({{"main_domain", Info(domains.front())},
                  {"addon_domains", addon},
                  {"sub_domains", sub},
                  {"parked_domains", Names(domains, "parked_domain")}});
}

Reply SingleDomainDataCall(const Context& context, const Params& params) {
  const std::string domain = Param(params, "domain").value_or("");
  auto entry = context.account.FindDomain(domain);
  if (!entry) return Refuse("The domain \"" + domain + "\" does not belong to this account.");
  const Account& account = context.account;
  return Succeed({{"documentroot", entry->DocumentRoot},
                  {"domain", entry->Domain},
                  {"hascgi", "1"},
                  {"homedir", account.Home()},
                  {"ip", "127.0.0.1"},
                  {"ipv6", nullptr},
                  {"owner", "root"},
                  {"serveralias", "www." + entry->Domain},
                  {"servername", entry->Domain},
                  {"status", "not_suspended"},
                  {"type", entry->Type},
                  {"user", account.User()}});
}

}  // namespace

Handler DomainInfoHandler(const std::string& function) {
  static const std::map<std::string, Handler> handlers = {
      {"list_domains", ListDomainsCall},
      {"domains_data", DomainsDataCall},
      {"single_domain_data", SingleDomainDataCall},
  };
  auto it = handlers.find(function);
  return it == handlers.end() ? nullptr : it->second;
}

}  // namespace panel_sim
