#pragma once

// Every call of the user API as cPanel receives it: interface version, module, function
// and name=value arguments in sending order, encoded for the transport that sends them.

#include <string>
#include <string_view>
#include <vector>

#include "adapters/control_panel/cpanel/uapi/records/cron_job.hpp"
#include "adapters/control_panel/cpanel/uapi/user_api.hpp"
#include "util/err.hpp"

namespace adapters::control_panel::cpanel::uapi {

// Both transports send every value form-encoded; they lay out the arguments of a few calls
// differently.
enum class Transport { CommandLine, Web };

struct Call {
  UAPIVersion Version = kUAPI;
  std::string Module{};
  std::string Function{};
  std::vector<std::string> Params{};
};

// The name of the API token the agent creates.
inline constexpr std::string_view kTokenName = "keelcert-agent";

// Stands for a parser's message about a reply that holds a secret: such messages quote the
// text around the fault.
inline constexpr std::string_view kHiddenJsonError = "malformed JSON (details hidden)";

// Calls whose reply carries a private key or a token.
bool RepliesWithSecret(std::string_view module, std::string_view function);

// A call that succeeded with warnings did its work; the warnings only go to the log. `call`
// names it as "Module function".
void LogWarnings(std::string_view call, const std::vector<std::string>& warnings);

namespace calls {

Call AddJob(const records::CronJob& cron, Transport transport);
Call ListJobs();
Call RemoveJob(const records::CronJob& cron);
Call ListAllDomains();
// The domains with their document roots.
Call DomainsData();
Call DomainInfo(const std::string& domain);
Call CurrentlyInstalledOnDomainCertificate(const std::string& domain);
Call GenerateCertificateSigningRequest(const std::vector<std::string>& domains, const std::string& keyId,
                                       const std::string& countryName, const std::string& localityName,
                                       const std::string& organizationName, const std::string& stateOrProvinceName,
                                       Transport transport);
Call GeneratePrivateKey();
Call GetUserInformation();
Call InstallSSLOnDomain(const std::string& domain, const std::string& certificate, const std::string& key,
                        const std::string& chain);
// The same without a key: cPanel takes its stored key that matches the certificate.
Call InstallSSLWithStoredKey(const std::string& domain, const std::string& certificate, const std::string& chain);
Call ListSSLPrivateKeys();
Call GetSSLCertificates();
// Every website of the account that serves a certificate, with that certificate.
Call ListInstalledHosts();
Call SaveFileContent(const std::string& filename, const std::string& content, const std::string& targetDir);
Call RevokeApiToken();
Call CreateApiToken();

// cPanel runs on this host and writes into the directory, which must exist first.
util::Status PrepareTargetDir(const std::string& targetDir);

}  // namespace calls
}  // namespace adapters::control_panel::cpanel::uapi
