/*
 * Answers the simulated panel's SSL calls: creating and listing keys, making signing requests,
 * installing certificates and reporting what each website serves. SslHandler picks a handler by
 * function name; the handlers read the parameters, call the account's store and the sim helpers,
 * and shape the results into records. What one call stores, later ones look up: a key by its id
 * for a signing request, or by its public key's identity for an installation. InstallSslCall
 * records which certificate a domain has, and the installed_host and installed_hosts calls answer
 * from those records.
 */
#include <map>
#include <optional>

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
  // A certificate installed on several domains keeps just one of them here. That is enough for
  // ListCertsCall, which asks whether an id is present and not where it is installed.
  for (const auto& [domain, record] : installed.items()) hosts[record.value("cert_id", "")] = domain;
  return hosts;
}

// https://api.docs.cpanel.net/openapi/cpanel/operation/list_certs/
Reply ListCertsCall(const Context& context, const Params&) {
  auto certs = ListCerts(context.account);
  if (!certs) return Failed(certs.error());
  auto installed = Installations(context.account);
  if (!installed) return Failed(installed.error());
  const auto hosts = InstalledHosts(*installed);
  nlohmann::json list = nlohmann::json::array();
  for (const auto& stored : *certs) list.push_back(ListedCertificateRecord(stored, hosts.contains(stored.Id)));
  Reply reply = Succeed(list);
  reply.Transformed = true;
  return reply;
}

// https://api.docs.cpanel.net/openapi/cpanel/operation/list_keys/
Reply ListKeysCall(const Context& context, const Params&) {
  auto keys = ListKeys(context.account);
  if (!keys) return Failed(keys.error());
  nlohmann::json list = nlohmann::json::array();
  for (const auto& key : *keys) list.push_back(KeyRecord(key, false));
  Reply reply = Succeed(list);
  reply.Transformed = true;
  return reply;
}

// https://api.docs.cpanel.net/openapi/cpanel/operation/SSL-generate_key/ :
// keytype, else the deprecated keysize (never both), else the user's default key type.
Reply GenerateKeyCall(const Context& context, const Params& params) {
  const auto keytype = Param(params, "keytype");
  const auto keysize = Param(params, "keysize");
  if (keytype && keysize) return Refuse("You cannot call both the \"keytype\" and \"keysize\" parameters.");
  std::string type = context.account.DefaultKeyType();
  // "system" refers to a setting and is resolved through the account before GenerateKey sees it.
  // Other text is passed on as given, and an error from GenerateKey becomes the refusal.
  if (keytype) type = *keytype == "system" ? context.account.SystemKeyType() : *keytype;
  // The parameter carries just a number and implies RSA: 2048 becomes "rsa-2048".
  if (keysize) type = "rsa-" + *keysize;
  auto key = GenerateKey(context.account, type);
  if (!key) return Failed(key.error());
  return Succeed(KeyRecord(*key, true));
}

// https://api.docs.cpanel.net/openapi/cpanel/operation/generate_csr/ : a success carries the
// documented message.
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
  // Stored before the record is built, because the record needs the new id and the modification
  // time of the file kept under it.
  auto id = StoreRequest(context.account, sim::ReqPem(req->get()));
  if (!id) return Failed(id.error());
  // value_or covers an absent friendly_name; the test below covers one that was sent empty.
  const std::string friendly_name = Param(params, "friendly_name").value_or(domains.front());
  Reply reply = Succeed(RequestRecord(req->get(), *id, friendly_name.empty() ? domains.front() : friendly_name,
                                      context.account.ModifiedAt("csrs/" + *id + ".csr"), *key));
  reply.Messages = {"Certificate Signing Request generated!"};
  return reply;
}

// Whether a certificate name covers `host`: the same name, or a wildcard one label up.
bool Covers(const std::vector<std::string>& names, const std::string& host) {
  const std::string wanted = util::ToLower(host);
  const auto dot = wanted.find('.');
  for (const auto& name : names) {
    const std::string lower = util::ToLower(name);
    if (lower == wanted) return true;
    if (lower.starts_with("*.") && dot != std::string::npos && lower.substr(2) == wanted.substr(dot + 1)) return true;
  }
  return false;
}

// https://api.docs.cpanel.net/openapi/cpanel/operation/install_ssl/ :
// the key is optional (the stored key of the pair is taken); names of the website the
// certificate does not cover are listed in warning_domains and warned about, and the
// certificate is installed all the same.
Reply InstallSslCall(const Context& context, const Params& params) {
  auto domain = AccountDomain(context, params);
  if (!domain) return Failed(domain.error());
  auto cert = sim::ReadCertPem(Param(params, "cert").value_or(""));
  if (!cert) return Refuse("The certificate is not valid: " + cert.error().text());
  // X509_get_pubkey hands over a reference that the caller must free, so KeyPtr takes it at once.
  sim::KeyPtr public_key(X509_get_pubkey(cert->get()));
  auto facts = DescribePublicKey(public_key.get());
  if (!facts) return Failed(facts.error());

  const std::string key_pem = Param(params, "key").value_or("");
  // The public key's identity ties the certificate to its private key. A key sent with the call
  // goes through StoreKey, because the installation is recorded with a key entry that has an id;
  // otherwise the identity is the search term.
  auto key =
      key_pem.empty() ? FindKeyByIdentity(context.account, facts->Identity()) : StoreKey(context.account, key_pem);
  if (!key) return Failed(key.error());
  // A search without a match comes back as a success with an empty Id, so the error check above
  // does not catch it.
  if (key->Id.empty()) return Refuse("No stored private key matches the certificate.");
  // Matters for a key sent with the call, which has not been compared with the certificate until
  // now.
  if (key->Public.Identity() != facts->Identity()) return Refuse("The certificate does not match the private key.");

  const std::string chain_text = Param(params, "cabundle").value_or("");
  auto chain = sim::ReadCertBundle(chain_text);
  if (!chain) return Failed(chain.error());
  std::string chain_pem;
  // Rebuilt from the parsed certificates, so any other text in cabundle is not kept. Without links
  // the chain stays empty.
  for (const auto& link : *chain) chain_pem += sim::CertPem(link.get());

  auto installed = Installations(context.account);
  if (!installed) return Failed(installed.error());
  // The records must be loaded before RecordInstallation runs: afterwards the domain has one, and
  // a first installation would be reported as an update.
  const bool replaces = installed->contains(domain->Domain);
  // The certificate is stored before the record that names it, since InstalledCertificate later
  // opens the file by that id. A failure in between leaves a certificate that is not installed,
  // rather than a record that points to no file.
  auto cert_id = StoreCert(context.account, cert->get());
  if (!cert_id) return Failed(cert_id.error());
  if (auto st =
          RecordInstallation(context.account, domain->Domain, sim::CertPem(cert->get()), *key, *cert_id, chain_pem);
      !st) {
    return Failed(st.error());
  }

  const auto names = sim::CertDomains(cert->get());
  nlohmann::json working = nlohmann::json::array();
  nlohmann::json uncovered = nlohmann::json::array();
  std::vector<std::string> warnings;
  for (const std::string& host : {domain->Domain, "www." + domain->Domain}) {
    if (Covers(names, host)) {
      working.push_back(host);
    } else {
      uncovered.push_back(host);
      warnings.push_back("The certificate does not cover the domain \"" + host + "\".");
    }
  }
  const std::string message = "The SSL certificate is now installed onto the domain \"" + domain->Domain +
                              "\" using the IP address \"127.0.0.1\". " +
                              (replaces ? "The existing virtual host was updated with the new certificate."
                                        : "A new virtual host was created for the certificate.") +
                              " Apache is restarting in the background.";
  Reply reply = Succeed({{"action", replaces ? "update" : "install"},
                         {"cert_id", *cert_id},
                         {"domain", domain->Domain},
                         {"extra_certificate_domains", nlohmann::json::array()},
                         {"html", message},
                         {"ip", "127.0.0.1"},
                         {"key_id", key->Id},
                         {"message", message},
                         {"statusmsg", message},
                         {"user", context.account.User()},
                         {"warning_domains", uncovered},
                         {"working_domains", working}});
  reply.Warnings = std::move(warnings);
  reply.Transformed = true;
  return reply;
}

// The certificate installed for `domain` per installed.json, or none.
util::Result<std::optional<StoredCert>> InstalledCertificate(const Context& context, const nlohmann::json& installed,
                                                             const std::string& domain) {
  // Having no record is a normal answer, an empty optional, while a record whose certificate
  // cannot be read or parsed is an error. The test also protects the lookup below, as operator[]
  // on a const object needs an existing key.
  if (!installed.contains(domain)) return std::optional<StoredCert>{};
  const std::string id = installed[domain].value("cert_id", "");
  auto pem = context.account.Read("certs/" + id + ".crt");
  if (!pem) return std::unexpected(pem.error());
  auto cert = sim::ReadCertPem(*pem);
  if (!cert) return std::unexpected(cert.error());
  return StoredCert{.Id = id, .Cert = std::move(*cert)};
}

// The website that answers for `entry`: its own once something was installed for it; a parked
// domain otherwise is an alias of the main domain's website and shares its certificate.
std::string ServingName(const Context& context, const nlohmann::json& installed, const DomainEntry& entry) {
  if (entry.Type != "parked_domain" || installed.contains(entry.Domain)) return entry.Domain;
  // Relies on the main domain being the first in the account's list.
  return context.account.Domains().front().Domain;
}

// https://api.docs.cpanel.net/openapi/cpanel/operation/installed_host/ : {host, certificate}.
// A domain without an installed certificate answers with a null payload: the agent then sees
// an empty certificate and goes on to request one.
Reply InstalledHostCall(const Context& context, const Params& params) {
  auto domain = AccountDomain(context, params);
  if (!domain) return Failed(domain.error());
  auto installed = Installations(context.account);
  if (!installed) return Failed(installed.error());
  const std::string host = ServingName(context, *installed, *domain);
  auto certificate = InstalledCertificate(context, *installed, host);
  // The outer result tells whether the lookup worked, the inner optional whether there is a
  // certificate, so both are tested, in this order.
  if (!certificate) return Failed(certificate.error());
  if (!*certificate) return Succeed(nullptr);
  // host names the website that answers, which for a parked domain can be the main domain and not
  // the one asked for.
  return Succeed({{"certificate", CertificateRecord((*certificate)->Cert.get(), (*certificate)->Id)}, {"host", host}});
}

// https://api.docs.cpanel.net/openapi/cpanel/operation/installed_hosts : one entry per website
// that serves a certificate, naming every domain it answers for; a domain on no such website
// is not listed. All share one address, on which the main domain's website is the primary.
Reply InstalledHostsCall(const Context& context, const Params&) {
  auto installed = Installations(context.account);
  if (!installed) return Failed(installed.error());
  const auto domains = context.account.Domains();
  std::map<std::string, nlohmann::json> names;
  // A new map entry is a null value, which push_back turns into an array. With example.com as the
  // main domain and alias.example parked without its own certificate, both names end up under
  // example.com.
  for (const auto& entry : domains) names[ServingName(context, *installed, entry)].push_back(entry.Domain);
  nlohmann::json list = nlohmann::json::array();
  for (const auto& entry : domains) {
    // A parked domain that shares the main website has no group of its own and is skipped here;
    // its name already stands in the main domain's group.
    auto served = names.find(entry.Domain);
    if (served == names.end()) continue;
    auto certificate = InstalledCertificate(context, *installed, entry.Domain);
    // One certificate that cannot be read refuses the whole list, while a website without a
    // certificate is just left out.
    if (!certificate) return Failed(certificate.error());
    if (!*certificate) continue;
    nlohmann::json fqdns = nlohmann::json::array();
    for (const auto& name : served->second) {
      fqdns.push_back(name);
      fqdns.push_back("www." + name.get<std::string>());
    }
    // The two flags below are opposites: on the shared address, websites other than the primary
    // one need the client to send a server name.
    const bool primary = entry.Type == "main_domain";
    list.push_back({{"certificate", HostCertificateRecord((*certificate)->Cert.get(), (*certificate)->Id)},
                    {"certificate_text", sim::CertPem((*certificate)->Cert.get())},
                    {"docroot", entry.DocumentRoot},
                    {"domains", served->second},
                    {"fqdns", fqdns},
                    {"ip", "127.0.0.1"},
                    {"is_primary_on_ip", primary ? 1 : 0},
                    {"mail_sni_status", 0},
                    {"needs_sni", primary ? 0 : 1},
                    {"servername", entry.Domain}});
  }
  Reply reply = Succeed(list);
  reply.Transformed = true;
  return reply;
}

}  // namespace

// Returns a null handler for an unknown function name, so the caller must test the result before
// calling it. A new call has to be added to this table to be reachable.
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
