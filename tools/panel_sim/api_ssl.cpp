#include <map>

#include "panel_sim/api.hpp"
#include "panel_sim/records.hpp"
#include "panel_sim/ssl_store.hpp"
#include "util/text.hpp"

namespace panel_sim {
namespace {

Reply Failed(const util::Err& err) { return Refuse(err.text()); }

// The domain argument, which must name one of the account's domains.
util::Result<DomainEntry> AccountDomain(const Context& context, const Params& params) {
  const std::string domain = Param(params, "domain").value_or("");
  if (domain.empty()) return util::Fail("You must specify the \"domain\" parameter.");
  auto entry = context.account.FindDomain(domain);
  if (!entry) return util::Fail("The domain \"" + domain + "\" does not belong to this account.");
  return *entry;
}

// Which domain a stored certificate is installed on, by certificate id.
std::map<std::string, std::string> InstalledHosts(const nlohmann::json& installed) {
  std::map<std::string, std::string> hosts;
  for (const auto& [domain, record] : installed.items()) hosts[record.value("cert_id", "")] = domain;
  return hosts;
}

Reply ListCertsCall(const Context& context, const Params&) {
  auto certs = ListCerts(context.account);
  if (!certs) return Failed(certs.error());
  auto installed = Installations(context.account);
  if (!installed) return Failed(installed.error());
  const auto hosts = InstalledHosts(*installed);
  nlohmann::json list = nlohmann::json::array();
  for (const auto& stored : *certs) {
    auto host = hosts.find(stored.Id);
    const auto domains = sim::CertDomains(stored.Cert.get());
    list.push_back({{"aliases", nlohmann::json::array()},
                    {"certificate", CertificateRecord(stored.Cert.get(), stored.Id)},
                    {"host", host != hosts.end() ? host->second : (domains.empty() ? "" : domains.front())}});
  }
  return Succeed(list);
}

Reply ListKeysCall(const Context& context, const Params&) {
  auto keys = ListKeys(context.account);
  if (!keys) return Failed(keys.error());
  nlohmann::json list = nlohmann::json::array();
  for (const auto& key : *keys) list.push_back(KeyRecord(key, false));
  return Succeed(list);
}

Reply GenerateKeyCall(const Context& context, const Params&) {
  auto key = GenerateKey(context.account);
  if (!key) return Failed(key.error());
  return Succeed(KeyRecord(*key, true));
}

Reply GenerateCsrCall(const Context& context, const Params& params) {
  std::vector<std::string> domains;
  for (const auto& name : util::Split(Param(params, "domains").value_or(""), ',')) {
    if (!name.empty()) domains.push_back(name);
  }
  if (domains.empty()) return Refuse("You must specify at least one domain.");
  auto key = FindKeyById(context.account, Param(params, "key_id").value_or(""));
  if (!key) return Failed(key.error());
  auto parsed_key = sim::ReadKeyPem(key->Pem);
  if (!parsed_key) return Failed(parsed_key.error());
  const sim::SubjectFields fields{.Country = Param(params, "countryName").value_or(""),
                                  .Locality = Param(params, "localityName").value_or(""),
                                  .Organization = Param(params, "organizationName").value_or(""),
                                  .StateOrProvince = Param(params, "stateOrProvinceName").value_or("")};
  auto req = sim::MakeRequest(parsed_key->get(), domains, fields);
  if (!req) return Failed(req.error());
  auto id = StoreRequest(context.account, sim::ReqPem(req->get()));
  if (!id) return Failed(id.error());
  return Succeed(RequestRecord(req->get(), *id, *key));
}

Reply InstallSslCall(const Context& context, const Params& params) {
  auto domain = AccountDomain(context, params);
  if (!domain) return Failed(domain.error());
  auto cert = sim::ReadCertPem(Param(params, "cert").value_or(""));
  if (!cert) return Refuse("The certificate is not valid: " + cert.error().text());
  sim::KeyPtr public_key(X509_get_pubkey(cert->get()));
  auto modulus = sim::ModulusHex(public_key.get());
  if (!modulus) return Failed(modulus.error());

  // Without a key the panel takes the stored key that belongs to the certificate.
  const std::string key_pem = Param(params, "key").value_or("");
  auto key = key_pem.empty() ? FindKeyByModulus(context.account, *modulus) : StoreKey(context.account, key_pem);
  if (!key) return Failed(key.error());
  if (key->Id.empty()) return Refuse("No stored private key matches the certificate.");
  if (key->Modulus != *modulus) return Refuse("The certificate does not match the private key.");

  const std::string chain_text = Param(params, "cabundle").value_or("");
  auto chain = sim::ReadCertBundle(chain_text);
  if (!chain) return Failed(chain.error());
  std::string chain_pem;
  for (const auto& link : *chain) chain_pem += sim::CertPem(link.get());

  auto cert_id = StoreCert(context.account, cert->get());
  if (!cert_id) return Failed(cert_id.error());
  if (auto st =
          RecordInstallation(context.account, domain->Domain, sim::CertPem(cert->get()), *key, *cert_id, chain_pem);
      !st) {
    return Failed(st.error());
  }
  const std::string message = "The certificate was successfully installed on the domain \"" + domain->Domain + "\".";
  return Succeed({{"action", "install"},
                  {"cert_id", *cert_id},
                  {"domain", domain->Domain},
                  {"extra_certificate_domains", nlohmann::json::array()},
                  {"html", message},
                  {"ip", "127.0.0.1"},
                  {"key_id", key->Id},
                  {"message", message},
                  {"statusmsg", message},
                  {"user", context.account.User()},
                  {"warning_domains", nlohmann::json::array()},
                  {"working_domains", {domain->Domain}}});
}

// The certificate installed for `domain` per installed.json, or null.
util::Result<nlohmann::json> InstalledCertificate(const Context& context, const nlohmann::json& installed,
                                                  const std::string& domain) {
  if (!installed.contains(domain)) return nlohmann::json(nullptr);
  const std::string id = installed[domain].value("cert_id", "");
  auto pem = context.account.Read("certs/" + id + ".crt");
  if (!pem) return std::unexpected(pem.error());
  auto cert = sim::ReadCertPem(*pem);
  if (!cert) return std::unexpected(cert.error());
  return CertificateRecord(cert->get(), id);
}

// The website that answers for `entry`: its own once something was installed for it; a parked
// domain otherwise is an alias of the main domain's website and shares its certificate.
std::string ServingName(const Context& context, const nlohmann::json& installed, const DomainEntry& entry) {
  if (entry.Type != "parked_domain" || installed.contains(entry.Domain)) return entry.Domain;
  return context.account.Domains().front().Domain;
}

// A domain without an installed certificate answers with a null payload: the agent then sees an
// empty certificate and goes on to request one.
Reply InstalledHostCall(const Context& context, const Params& params) {
  auto domain = AccountDomain(context, params);
  if (!domain) return Failed(domain.error());
  auto installed = Installations(context.account);
  if (!installed) return Failed(installed.error());
  const std::string host = ServingName(context, *installed, *domain);
  auto certificate = InstalledCertificate(context, *installed, host);
  if (!certificate) return Failed(certificate.error());
  if (certificate->is_null()) return Succeed(nullptr);
  return Succeed({{"aliases", nlohmann::json::array()}, {"certificate", *certificate}, {"host", host}});
}

// One entry per website that serves a certificate, naming every domain it answers for; a
// domain on no such website is not listed.
Reply InstalledHostsCall(const Context& context, const Params&) {
  auto installed = Installations(context.account);
  if (!installed) return Failed(installed.error());
  const auto domains = context.account.Domains();
  std::map<std::string, nlohmann::json> names;
  for (const auto& entry : domains) names[ServingName(context, *installed, entry)].push_back(entry.Domain);
  nlohmann::json list = nlohmann::json::array();
  for (const auto& entry : domains) {
    auto served = names.find(entry.Domain);
    if (served == names.end()) continue;
    auto certificate = InstalledCertificate(context, *installed, entry.Domain);
    if (!certificate) return Failed(certificate.error());
    if (certificate->is_null()) continue;
    nlohmann::json fqdns = nlohmann::json::array();
    for (const auto& name : served->second) {
      fqdns.push_back(name);
      fqdns.push_back("www." + name.get<std::string>());
    }
    list.push_back({{"certificate", *certificate},
                    {"docroot", entry.DocumentRoot},
                    {"domains", served->second},
                    {"fqdns", fqdns},
                    {"servername", entry.Domain}});
  }
  return Succeed(list);
}

}  // namespace

Handler SslHandler(const std::string& function) {
  static const std::map<std::string, Handler> handlers = {
      {"list_certs", ListCertsCall},           {"list_keys", ListKeysCall},     {"generate_key", GenerateKeyCall},
      {"generate_csr", GenerateCsrCall},       {"install_ssl", InstallSslCall}, {"installed_host", InstalledHostCall},
      {"installed_hosts", InstalledHostsCall},
  };
  auto it = handlers.find(function);
  return it == handlers.end() ? nullptr : it->second;
}

}  // namespace panel_sim
