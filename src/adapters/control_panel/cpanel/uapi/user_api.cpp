/*
 * Implements the named operations on top of a transport's Send. Builders from `calls` describe
 * what to ask, Fetch sends the call through this object and decodes the payload, and errors travel
 * back to the caller as values. A few operations add a step of their own: Alive reduces a
 * certificate listing to a bool, CreateApiToken accepts a token that exists already,
 * ListAllDomains flattens and logs, and SaveFileContent prepares a directory first. Nothing is
 * cached, so a repeated operation sends its call again.
 */
#include "adapters/control_panel/cpanel/uapi/user_api.hpp"

#include "adapters/control_panel/cpanel/uapi/calls.hpp"
#include "adapters/control_panel/cpanel/uapi/fetch.hpp"
#include "util/format_value.hpp"
#include "util/logger.hpp"

namespace adapters::control_panel::cpanel::uapi {

// There is no payload to decode, so the sink is null and the transport's verdict on the envelope
// is the whole answer.
util::Status UserAPI::AddJob(const util::CancelToken& ctx, const records::CronJob& cron) {
  return Send(ctx, calls::AddJob(cron), nullptr);
}

// Any successful listing counts, even an empty one, so an account without certificates is still
// alive. The method takes no token and makes a fresh one, so a caller cannot cancel the check. The
// reason for a failure reaches only the debug log.
bool UserAPI::Alive() {
  auto listed = GetSSLCertificates(util::CancelToken{});
  if (!listed) util::log::Debugf("Alive check failed: {}", listed.error().text());
  return listed.has_value();
}

// The outcomes are tried in order: a new token gives its text, an "already exists" error gives
// `existingCredentials` exactly as passed, and other errors are forwarded. For example, an error
// reading "token already exists" turns into success, while "access denied" stays a failure.
util::Result<std::string> UserAPI::CreateApiToken(const util::CancelToken& ctx,
                                                  const std::string& existingCredentials) {
  auto created = Fetch(*this, ctx, calls::CreateApiToken());
  if (created) return created->Token;
  // The case is recognized by this exact, case-sensitive piece of the error text. If the wording
  // changed along the way, a second run would report a failure instead of returning the existing
  // token.
  if (created.error().text().find("already exists") != std::string::npos) return existingCredentials;
  return std::unexpected(created.error());
}

util::Result<records::CertificateDetails> UserAPI::CurrentlyInstalledOnDomainCertificate(const util::CancelToken& ctx,
                                                                                         const std::string& domain) {
  return Fetch(*this, ctx, calls::CurrentlyInstalledOnDomainCertificate(domain));
}

util::Result<records::VirtualHost> UserAPI::DomainInfo(const util::CancelToken& ctx, const std::string& domain) {
  return Fetch(*this, ctx, calls::DomainInfo(domain));
}

util::Result<records::DomainsInfo> UserAPI::DomainsData(const util::CancelToken& ctx) {
  return Fetch(*this, ctx, calls::DomainsData());
}

util::Result<records::CertificateRequest> UserAPI::GenerateCertificateSigningRequest(
    const util::CancelToken& ctx, const std::vector<std::string>& domains, const std::string& keyId,
    const std::string& countryName, const std::string& localityName, const std::string& organizationName,
    const std::string& stateOrProvinceName) {
  return Fetch(*this, ctx,
               calls::GenerateCertificateSigningRequest(domains, keyId, countryName, localityName, organizationName,
                                                        stateOrProvinceName));
}

util::Result<records::PrivateKey> UserAPI::GeneratePrivateKey(const util::CancelToken& ctx) {
  return Fetch(*this, ctx, calls::GeneratePrivateKey());
}

util::Result<records::UserInformation> UserAPI::GetUserInformation(const util::CancelToken& ctx) {
  return Fetch(*this, ctx, calls::GetUserInformation());
}

util::Result<records::SSLInstallationResult> UserAPI::InstallSSLOnDomain(const util::CancelToken& ctx,
                                                                         const std::string& domain,
                                                                         const std::string& certificate,
                                                                         const std::string& key,
                                                                         const std::string& chain) {
  return Fetch(*this, ctx, calls::InstallSSLOnDomain(domain, certificate, key, chain));
}

// The flattened list is kept in a variable because it is both logged and returned. The whole list
// goes to the log at info level on each successful call; a failure returns before that and logs
// nothing here.
util::Result<std::vector<std::string>> UserAPI::ListAllDomains(const util::CancelToken& ctx) {
  auto list = Fetch(*this, ctx, calls::ListAllDomains());
  if (!list) return std::unexpected(list.error());
  std::vector<std::string> domains = list->AllDomains();
  util::log::Info("Result" + util::FormatList(domains));
  return domains;
}

util::Result<std::vector<records::InstalledHost>> UserAPI::ListInstalledHosts(const util::CancelToken& ctx) {
  return Fetch(*this, ctx, calls::ListInstalledHosts());
}

util::Result<std::vector<records::CronJob>> UserAPI::ListJobs(const util::CancelToken& ctx) {
  return Fetch(*this, ctx, calls::ListJobs());
}

util::Result<std::vector<records::PrivateKey>> UserAPI::ListSSLPrivateKeys(const util::CancelToken& ctx) {
  return Fetch(*this, ctx, calls::ListSSLPrivateKeys());
}

// The job is found by `cron.Line`, not by its command or schedule, so pass a record whose line
// number is current.
util::Status UserAPI::RemoveJob(const util::CancelToken& ctx, const records::CronJob& cron) {
  return Send(ctx, calls::RemoveJob(cron), nullptr);
}

util::Result<records::ModifiedFileInfo> UserAPI::SaveFileContent(const util::CancelToken& ctx,
                                                                 const std::string& filename,
                                                                 const std::string& content,
                                                                 const std::string& targetDir) {
  // Must come before the fetch: the call names `targetDir` as an existing place to write. A
  // failure here ends the operation with nothing sent, while a failed fetch leaves the prepared
  // directory in place.
  if (auto prepared = calls::PrepareTargetDir(targetDir); !prepared) return std::unexpected(prepared.error());
  return Fetch(*this, ctx, calls::SaveFileContent(filename, content, targetDir));
}

// Alive depends on this call as well, so a change in what makes it fail also changes when an
// account counts as alive.
util::Result<std::vector<records::Certificate>> UserAPI::GetSSLCertificates(const util::CancelToken& ctx) {
  return Fetch(*this, ctx, calls::GetSSLCertificates());
}

}  // namespace adapters::control_panel::cpanel::uapi
