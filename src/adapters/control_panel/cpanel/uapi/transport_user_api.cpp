/*
 * Turns typed operations into single sends. A builder from `calls` makes the call out of the
 * arguments, and Fetch, given this transport, returns the decoded record or an error. AddJob and
 * RemoveJob use Send directly because they have no record to return. ListAllDomains also flattens
 * its reply to names, and SaveFileContent prepares a directory before it sends. These methods
 * store nothing between calls.
 */
#include "adapters/control_panel/cpanel/uapi/transport_user_api.hpp"

namespace adapters::control_panel::cpanel::uapi {

// Kind() goes into the builder, so the call that is built can depend on the transport that will
// send it. The null sink means the payload is not collected and the caller learns only the Status.
util::Status TransportUserAPI::AddJob(const util::CancelToken& ctx, const records::CronJob& cron) {
  return Send(ctx, calls::AddJob(cron, Kind()), nullptr);
}

util::Result<records::CertificateDetails> TransportUserAPI::CurrentlyInstalledOnDomainCertificate(
    const util::CancelToken& ctx, const std::string& domain) {
  return Fetch(*this, ctx, calls::CurrentlyInstalledOnDomainCertificate(domain));
}

util::Result<records::VirtualHost> TransportUserAPI::DomainInfo(const util::CancelToken& ctx,
                                                                const std::string& domain) {
  return Fetch(*this, ctx, calls::DomainInfo(domain));
}

util::Result<records::DomainsInfo> TransportUserAPI::DomainsData(const util::CancelToken& ctx) {
  return Fetch(*this, ctx, calls::DomainsData());
}

// Kind() is the last builder argument, as in AddJob; the remaining arguments go through in the
// order they were received.
util::Result<records::CertificateRequest> TransportUserAPI::GenerateCertificateSigningRequest(
    const util::CancelToken& ctx, const std::vector<std::string>& domains, const std::string& keyId,
    const std::string& countryName, const std::string& localityName, const std::string& organizationName,
    const std::string& stateOrProvinceName) {
  return Fetch(*this, ctx,
               calls::GenerateCertificateSigningRequest(domains, keyId, countryName, localityName, organizationName,
                                                        stateOrProvinceName, Kind()));
}

util::Result<records::PrivateKey> TransportUserAPI::GeneratePrivateKey(const util::CancelToken& ctx) {
  return Fetch(*this, ctx, calls::GeneratePrivateKey());
}

util::Result<records::UserInformation> TransportUserAPI::GetUserInformation(const util::CancelToken& ctx) {
  return Fetch(*this, ctx, calls::GetUserInformation());
}

util::Result<records::SSLInstallationResult> TransportUserAPI::InstallSSLOnDomain(const util::CancelToken& ctx,
                                                                                  const std::string& domain,
                                                                                  const std::string& certificate,
                                                                                  const std::string& key,
                                                                                  const std::string& chain) {
  return Fetch(*this, ctx, calls::InstallSSLOnDomain(domain, certificate, key, chain));
}

// The reply groups domains by kind, and AllDomains() joins them into one list. The error has to be
// wrapped anew because the fetched type differs from the returned one; its content stays the same.
util::Result<std::vector<std::string>> TransportUserAPI::ListAllDomains(const util::CancelToken& ctx) {
  auto list = Fetch(*this, ctx, calls::ListAllDomains());
  if (!list) return std::unexpected(list.error());
  return list->AllDomains();
}

util::Result<std::vector<records::InstalledHost>> TransportUserAPI::ListInstalledHosts(const util::CancelToken& ctx) {
  return Fetch(*this, ctx, calls::ListInstalledHosts());
}

util::Result<std::vector<records::CronJob>> TransportUserAPI::ListJobs(const util::CancelToken& ctx) {
  return Fetch(*this, ctx, calls::ListJobs());
}

util::Result<std::vector<records::PrivateKey>> TransportUserAPI::ListSSLPrivateKeys(const util::CancelToken& ctx) {
  return Fetch(*this, ctx, calls::ListSSLPrivateKeys());
}

// Unlike AddJob, the builder needs no Kind() here. Only the Status comes back, so a caller who
// wants the remaining jobs lists them again.
util::Status TransportUserAPI::RemoveJob(const util::CancelToken& ctx, const records::CronJob& cron) {
  return Send(ctx, calls::RemoveJob(cron), nullptr);
}

util::Result<records::ModifiedFileInfo> TransportUserAPI::SaveFileContent(const util::CancelToken& ctx,
                                                                          const std::string& filename,
                                                                          const std::string& content,
                                                                          const std::string& targetDir) {
  // The directory must be ready before the call goes out, since the same `targetDir` is named in
  // it as the place to write. If preparing it fails, that error is returned and nothing is sent.
  if (auto prepared = calls::PrepareTargetDir(targetDir); !prepared) return std::unexpected(prepared.error());
  return Fetch(*this, ctx, calls::SaveFileContent(filename, content, targetDir));
}

util::Result<std::vector<records::Certificate>> TransportUserAPI::GetSSLCertificates(const util::CancelToken& ctx) {
  return Fetch(*this, ctx, calls::GetSSLCertificates());
}

}  // namespace adapters::control_panel::cpanel::uapi
