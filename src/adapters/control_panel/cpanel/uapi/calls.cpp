/*
 * Builds the calls sent to cPanel as plain data, without sending anything. The functions in
 * `calls` go through Uapi or Cron, which fix the interface version, and pass most values through
 * Param, which encodes them. A transport can then read arguments back with Argument or remove them
 * with DropArgument, both of which rely on the name=value form. RepliesWithSecret and LogWarnings
 * help with handling the replies.
 */
#include "adapters/control_panel/cpanel/uapi/calls.hpp"

#include <fmt/format.h>

#include "util/form_encoding.hpp"
#include "util/format_value.hpp"
#include "util/fs.hpp"
#include "util/logger.hpp"
#include "util/text.hpp"

namespace adapters::control_panel::cpanel::uapi {
namespace {

// Both the tools and the web interface decode every value, so every value is encoded: a
// value sent raw would reach cPanel altered wherever it holds "+" or "%".
std::string Param(std::string_view name, std::string_view value) {
  // Only the value is encoded; the name goes in as it stands, and the "=" after it is what Names
  // and Argument look for.
  return std::string(name) + "=" + util::FormEncode(value);
}

std::string Join(const std::vector<std::string>& items, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += separator;
    out += items[i];
  }
  return out;
}

// Whether the name=value text `param` is an argument `name`.
bool Names(std::string_view param, std::string_view name) {
  // The "=" must follow the name directly, so "domains=x" is not an argument "domain": the
  // character at index 6 is "s". The size test comes first so that the index stays inside the
  // text.
  return param.size() > name.size() && param.starts_with(name) && param[name.size()] == '=';
}

Call Uapi(std::string module, std::string function, std::vector<std::string> params = {}) {
  return Call{
      .Version = kUAPI, .Module = std::move(module), .Function = std::move(function), .Params = std::move(params)};
}

// Cron calls use interface version 2, while everything built by Uapi uses version 3; a transport
// picks its route by this number.
Call Cron(std::string function, std::vector<std::string> params = {}) {
  return Call{.Version = kCPAPI2, .Module = "Cron", .Function = std::move(function), .Params = std::move(params)};
}

}  // namespace

// Both the module and the function have to match one of these pairs. A new call whose reply
// carries a secret must be added here to be recognised.
bool RepliesWithSecret(std::string_view module, std::string_view function) {
  // Letter case is ignored so that a differently written call through RunAPICommand is masked too.
  return (util::EqualsIgnoreCase(module, "SSL") && util::EqualsIgnoreCase(function, "generate_key")) ||
         (util::EqualsIgnoreCase(module, "Tokens") && util::EqualsIgnoreCase(function, "create_full_access"));
}

void LogWarnings(std::string_view call, const std::vector<std::string>& warnings) {
  if (warnings.empty()) return;
  util::log::Warning(fmt::format("cPanel {} succeeded with warnings: {}", call, util::FormatList(warnings)));
}

namespace calls {

Call AddJob(const records::CronJob& cron) { return Cron("add_line", cron.AsApiExpression()); }

// The inner call initialises the Call base of the Request. The reply type exists only as the
// template argument, so a Request can be passed wherever a Call is expected.
Request<std::vector<records::CronJob>> ListJobs() { return {Cron("listcron")}; }

// The job is identified by its line number alone, so `cron` must come from a listing that still
// matches the crontab. A number needs no encoding.
Call RemoveJob(const records::CronJob& cron) { return Cron("remove_line", {"line=" + std::to_string(cron.Line)}); }

Request<records::DomainDataList> ListAllDomains() { return {Uapi("DomainInfo", "list_domains")}; }

Request<records::DomainsInfo> DomainsData() { return {Uapi("DomainInfo", "domains_data")}; }

Request<records::VirtualHost> DomainInfo(const std::string& domain) {
  return {Uapi("DomainInfo", "single_domain_data", {Param("domain", domain)})};
}

Request<records::CertificateDetails> CurrentlyInstalledOnDomainCertificate(const std::string& domain) {
  return {Uapi("SSL", "installed_host", {Param("domain", domain)})};
}

Request<records::CertificateRequest> GenerateCertificateSigningRequest(
    const std::vector<std::string>& domains, const std::string& keyId, const std::string& countryName,
    const std::string& localityName, const std::string& organizationName, const std::string& stateOrProvinceName) {
  return {Uapi("SSL", "generate_csr",
               {
                   Param("key_id", keyId),
                   Param("domains", Join(domains, ",")),
                   Param("countryName", countryName),
                   Param("localityName", localityName),
                   Param("organizationName", organizationName),
                   Param("stateOrProvinceName", stateOrProvinceName),
               })};
}

Request<records::PrivateKey> GeneratePrivateKey() { return {Uapi("SSL", "generate_key")}; }

// https://api.docs.cpanel.net/openapi/cpanel/operation/Variables-get_user_information/
Request<records::UserInformation> GetUserInformation() { return {Uapi("Variables", "get_user_information")}; }

Request<records::SSLInstallationResult> InstallSSLOnDomain(const std::string& domain, const std::string& certificate,
                                                           const std::string& key, const std::string& chain) {
  // The command-line transport looks up "domain", "cert" and "key" by these names, so a change of
  // name here has to be made there too.
  return {Uapi("SSL", "install_ssl",
               {Param("domain", domain), Param("cert", certificate), Param("cabundle", chain), Param("key", key)})};
}

Request<std::vector<records::PrivateKey>> ListSSLPrivateKeys() { return {Uapi("SSL", "list_keys")}; }

// Flat certificate records (https://api.docs.cpanel.net/openapi/cpanel/operation/list_certs/).
Request<std::vector<records::Certificate>> GetSSLCertificates() { return {Uapi("SSL", "list_certs")}; }

Request<std::vector<records::InstalledHost>> ListInstalledHosts() { return {Uapi("SSL", "installed_hosts")}; }

Request<records::ModifiedFileInfo> SaveFileContent(const std::string& filename, const std::string& content,
                                                   const std::string& targetDir) {
  return {Uapi("Fileman", "save_file_content",
               {Param("dir", targetDir), Param("file", filename), Param("content", content)})};
}

// Uses the same name as CreateApiToken, so revoking hits the token that an earlier creation left
// behind.
Call RevokeApiToken() { return Uapi("Tokens", "revoke", {Param("name", kTokenName)}); }

Request<records::TokenCreateFullAccessResult> CreateApiToken() {
  return {Uapi("Tokens", "create_full_access", {Param("name", kTokenName)})};
}

std::optional<std::string> Argument(const Call& call, std::string_view name) {
  for (const std::string& param : call.Params) {
    if (Names(param, name)) {
      // Skips the name and its "=": for "dir=x" the value starts at index 4. The first match wins,
      // and "dir=" gives an empty string, which differs from the absent result for a missing
      // argument.
      return util::FormDecode(std::string_view(param).substr(name.size() + 1));
    }
  }
  return std::nullopt;
}

void DropArgument(Call& call, std::string_view name) {
  std::erase_if(call.Params, [&](const std::string& param) { return Names(param, name); });
}

// The octal mode 0755 lets the owner write, while others may only list and enter the directory.
util::Status PrepareTargetDir(const std::string& targetDir) { return util::GlobalFs().MkdirAll(targetDir, 0755); }

}  // namespace calls
}  // namespace adapters::control_panel::cpanel::uapi
