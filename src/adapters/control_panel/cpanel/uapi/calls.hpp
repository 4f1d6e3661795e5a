#pragma once

// Every call of the user API as cPanel receives it: interface version, module, function
// and name=value arguments in sending order, encoded for the transport that sends them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/control_panel/cpanel/uapi/call.hpp"
#include "adapters/control_panel/cpanel/uapi/records/cron_job.hpp"
#include "adapters/control_panel/cpanel/uapi/records/domain_data.hpp"
#include "adapters/control_panel/cpanel/uapi/records/file_info.hpp"
#include "adapters/control_panel/cpanel/uapi/records/keys_and_certificates.hpp"
#include "adapters/control_panel/cpanel/uapi/records/token.hpp"
#include "adapters/control_panel/cpanel/uapi/records/user_information.hpp"
#include "util/err.hpp"

namespace adapters::control_panel::cpanel::uapi {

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

// Every call the agent makes. A call with a payload is a Request of the record it decodes
// into: `Fetch(api, ctx, calls::X(...))` sends it over any transport and decodes the reply, so
// adding a call takes its function here and its record's decoder, nothing more.
namespace calls {

Call AddJob(const records::CronJob& cron);
Request<std::vector<records::CronJob>> ListJobs();
Call RemoveJob(const records::CronJob& cron);
Request<records::DomainDataList> ListAllDomains();
// The domains with their document roots.
Request<records::DomainsInfo> DomainsData();
Request<records::VirtualHost> DomainInfo(const std::string& domain);
Request<records::CertificateDetails> CurrentlyInstalledOnDomainCertificate(const std::string& domain);
Request<records::CertificateRequest> GenerateCertificateSigningRequest(
    const std::vector<std::string>& domains, const std::string& keyId, const std::string& countryName,
    const std::string& localityName, const std::string& organizationName, const std::string& stateOrProvinceName);
Request<records::PrivateKey> GeneratePrivateKey();
Request<records::UserInformation> GetUserInformation();
Request<records::SSLInstallationResult> InstallSSLOnDomain(const std::string& domain, const std::string& certificate,
                                                           const std::string& key, const std::string& chain);
Request<std::vector<records::PrivateKey>> ListSSLPrivateKeys();
Request<std::vector<records::Certificate>> GetSSLCertificates();
// Every website of the account that serves a certificate, with that certificate.
Request<std::vector<records::InstalledHost>> ListInstalledHosts();
Request<records::ModifiedFileInfo> SaveFileContent(const std::string& filename, const std::string& content,
                                                   const std::string& targetDir);
Call RevokeApiToken();
Request<records::TokenCreateFullAccessResult> CreateApiToken();

// The decoded value of the first argument `name` of `call`; absent when it has none.
std::optional<std::string> Argument(const Call& call, std::string_view name);
// Leaves out every argument `name`.
void DropArgument(Call& call, std::string_view name);

// cPanel runs on this host and writes into the directory, which must exist first.
util::Status PrepareTargetDir(const std::string& targetDir);

}  // namespace calls
}  // namespace adapters::control_panel::cpanel::uapi
