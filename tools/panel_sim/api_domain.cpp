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

// The names a website answers to besides its own: www., and on the main domain's website
// every parked domain with its www. name too.
std::string ServerAlias(const std::vector<DomainEntry>& domains, const DomainEntry& entry) {
  std::string alias;
  if (entry.Type == "main_domain") {
    for (const auto& parked : domains) {
      if (parked.Type == "parked_domain") alias += parked.Domain + " www." + parked.Domain + " ";
    }
  }
  return alias + "www." + entry.Domain;
}

// The members the virtual host of every kind of domain has.
nlohmann::json VirtualHost(const Account& account, const std::vector<DomainEntry>& domains, const DomainEntry& entry) {
  return {{"documentroot", entry.DocumentRoot},
          {"domain", entry.Domain},
          {"group", account.User()},
          {"homedir", account.Home()},
          {"ip", "127.0.0.1"},
          {"ipv6", nullptr},
          {"owner", "root"},
          {"serveradmin", "webmaster@" + entry.Domain},
          {"serveralias", ServerAlias(domains, entry)},
          {"servername", entry.Domain},
          {"type", entry.Type},
          {"usecanonicalname", "Off"},
          {"user", account.User()}};
}

nlohmann::json LogFiles(const DomainEntry& entry) {
  return nlohmann::json::array({{{"format", "combined"}, {"target", "/usr/local/apache/domlogs/" + entry.Domain}},
                                {{"format", "\"%{%s}t %I .\\n%{%s}t %O .\""},
                                 {"target", "/usr/local/apache/domlogs/" + entry.Domain + "-bytes_log"}}});
}

nlohmann::json ScriptAliases(const Account& account) {
  return nlohmann::json::array({{{"path", account.Home() + "/public_html/cgi-bin"}, {"url", "/cgi-bin/"}}});
}

// https://api.docs.cpanel.net/openapi/cpanel/operation/list_domains/
Reply ListDomainsCall(const Context& context, const Params&) {
  const auto domains = context.account.Domains();
  return Succeed({{"addon_domains", Names(domains, "addon_domain")},
                  {"main_domain", domains.front().Domain},
                  {"parked_domains", Names(domains, "parked_domain")},
                  {"sub_domains", Names(domains, "sub_domain")}});
}

// https://api.docs.cpanel.net/openapi/cpanel/operation/domains_data/ in its
// default hash format, shaped as the documented examples: main_domain one object,
// parked_domains names, every flag a string ("1", "0", and "" for userdirprotect).
Reply DomainsDataCall(const Context& context, const Params& params) {
  if (Param(params, "format").value_or("hash") != "hash") return Refuse("The stand-in only answers format=hash.");
  const Account& account = context.account;
  const auto domains = account.Domains();
  nlohmann::json addon = nlohmann::json::array();
  nlohmann::json sub = nlohmann::json::array();
  for (const auto& entry : domains) {
    if (entry.Type != "addon_domain" && entry.Type != "sub_domain") continue;
    nlohmann::json host = VirtualHost(account, domains, entry);
    host["hascgi"] = "1";
    host["is_temporary"] = "0";
    host["no_cache_update"] = "0";
    host["phpopenbasedirprotect"] = "1";
    host["userdirprotect"] = "";
    (entry.Type == "addon_domain" ? addon : sub).push_back(std::move(host));
  }
  nlohmann::json main = VirtualHost(account, domains, domains.front());
  main["customlog"] = LogFiles(domains.front());
  main["hascgi"] = "1";
  main["ifmodulemodsuphpc"] = {{"group", account.User()}};
  main["is_temporary"] = "0";
  main["options"] = "ExecCGI Includes";
  main["phpopenbasedirprotect"] = "1";
  main["port"] = "80";
  main["scriptalias"] = ScriptAliases(account);
  main["userdirprotect"] = "";
  return Succeed({{"addon_domains", addon},
                  {"main_domain", main},
                  {"parked_domains", Names(domains, "parked_domain")},
                  {"sub_domains", sub}});
}

// https://api.docs.cpanel.net/openapi/cpanel/operation/single_domain_data
// types these flags as integers and customlog/scriptalias as objects, while every documented
// example shows strings and arrays. The stand-in answers both: which form a member takes turns
// with the domain's place in the account and with the member's own place below, so every reply
// mixes the forms and each member changes form from one domain to the next.
Reply SingleDomainDataCall(const Context& context, const Params& params) {
  const std::string domain = Param(params, "domain").value_or("");
  const Account& account = context.account;
  const auto domains = account.Domains();
  std::size_t place = 0;
  while (place < domains.size() && domains[place].Domain != domain) ++place;
  if (place == domains.size()) return Refuse("The domain \"" + domain + "\" does not belong to this account.");
  const DomainEntry& entry = domains[place];
  // "this function cannot query information for aliases"
  if (entry.Type == "parked_domain") {
    return Refuse("The domain \"" + domain +
                  "\" is an alias (parked domain) and has no user data file. Query its main or addon domain.");
  }

  nlohmann::json data = VirtualHost(account, domains, entry);
  const struct {
    const char* Name;
    int Number;
    const char* Text;
  } flags[] = {
      {"hascgi", 1, "1"},        {"port", 80, "80"},       {"phpopenbasedirprotect", 1, "1"},
      {"userdirprotect", 0, ""}, {"is_temporary", 0, "0"},
  };
  for (std::size_t i = 0; i < std::size(flags); ++i) {
    const auto& flag = flags[i];
    data[flag.Name] = (place + i) % 2 == 0 ? nlohmann::json(flag.Number) : nlohmann::json(flag.Text);
  }
  const nlohmann::json logs = LogFiles(entry);
  const nlohmann::json scripts = ScriptAliases(account);
  const bool log_object = place % 2 == 0;
  data["customlog"] = log_object ? nlohmann::json{{"domain", entry.Domain}, {"target", logs[0]["target"]}} : logs;
  data["scriptalias"] = log_object ? scripts : scripts[0];
  data["ifmodulemodsuphpc"] = {{"group", account.User()}};
  data["options"] = "ExecCGI Includes";
  return Succeed(data);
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
