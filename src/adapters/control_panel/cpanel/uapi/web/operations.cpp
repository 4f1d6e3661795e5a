#include <fmt/format.h>

#include "adapters/control_panel/cpanel/uapi/records/token.hpp"
#include "adapters/control_panel/cpanel/uapi/web/user_web_api.hpp"
#include "util/format_value.hpp"
#include "util/logger.hpp"

namespace adapters::control_panel::cpanel::uapi::web {
namespace {

constexpr Transport kWeb = Transport::Web;

}  // namespace

template <class T>
util::Result<T> UserWebAPI::Fetch(const Call& call) {
  T payload{};
  if (auto sent = Send(call, Into(payload)); !sent) return std::unexpected(sent.error());
  return payload;
}

util::Status UserWebAPI::AddJob(const util::CancelToken&, const records::CronJob& cron) {
  return Send(calls::AddJob(cron, kWeb), nullptr);
}

bool UserWebAPI::Alive() {
  auto listed = GetSSLCertificates(util::CancelToken{});
  if (!listed) util::log::Debugf("Alive check failed: {}", listed.error().text());
  return listed.has_value();
}

util::Result<std::string> UserWebAPI::CreateApiToken(const util::CancelToken&, const std::string& existingCredentials) {
  auto created = Fetch<records::TokenCreateFullAccessResult>(calls::CreateApiToken());
  if (created) return created->Token;
  if (created.error().text().find("already exists") != std::string::npos) return existingCredentials;
  return std::unexpected(created.error());
}

util::Result<records::CertificateDetails> UserWebAPI::CurrentlyInstalledOnDomainCertificate(const util::CancelToken&,
                                                                                            const std::string& domain) {
  return Fetch<records::CertificateDetails>(calls::CurrentlyInstalledOnDomainCertificate(domain));
}

util::Result<records::VirtualHost> UserWebAPI::DomainInfo(const util::CancelToken&, const std::string& domain) {
  return Fetch<records::VirtualHost>(calls::DomainInfo(domain));
}

util::Result<records::DomainsInfo> UserWebAPI::DomainsData(const util::CancelToken&) {
  return Fetch<records::DomainsInfo>(calls::DomainsData());
}

util::Result<records::CertificateRequest> UserWebAPI::GenerateCertificateSigningRequest(
    const util::CancelToken&, const std::vector<std::string>& domains, const std::string& keyId,
    const std::string& countryName, const std::string& localityName, const std::string& organizationName,
    const std::string& stateOrProvinceName) {
  return Fetch<records::CertificateRequest>(calls::GenerateCertificateSigningRequest(
      domains, keyId, countryName, localityName, organizationName, stateOrProvinceName, kWeb));
}

util::Result<records::PrivateKey> UserWebAPI::GeneratePrivateKey(const util::CancelToken&) {
  return Fetch<records::PrivateKey>(calls::GeneratePrivateKey());
}

util::Result<records::UserInformation> UserWebAPI::GetUserInformation(const util::CancelToken&) {
  return Fetch<records::UserInformation>(calls::GetUserInformation());
}

util::Result<records::SSLInstallationResult> UserWebAPI::InstallSSLOnDomain(const util::CancelToken&,
                                                                            const std::string& domain,
                                                                            const std::string& certificate,
                                                                            const std::string& key,
                                                                            const std::string& chain) {
  return Fetch<records::SSLInstallationResult>(calls::InstallSSLOnDomain(domain, certificate, key, chain));
}

util::Result<std::vector<std::string>> UserWebAPI::ListAllDomains(const util::CancelToken&) {
  auto list = Fetch<records::DomainDataList>(calls::ListAllDomains());
  if (!list) return std::unexpected(list.error());
  std::vector<std::string> domains = list->AllDomains();
  util::log::Info("Result" + util::FormatList(domains));
  return domains;
}

util::Result<std::vector<records::InstalledHost>> UserWebAPI::ListInstalledHosts(const util::CancelToken&) {
  return Fetch<std::vector<records::InstalledHost>>(calls::ListInstalledHosts());
}

// A partly decoded list is dropped with the error: the port returns a list or an error.
util::Result<std::vector<records::CronJob>> UserWebAPI::ListJobs(const util::CancelToken&) {
  return Fetch<std::vector<records::CronJob>>(calls::ListJobs());
}

util::Result<std::vector<records::PrivateKey>> UserWebAPI::ListSSLPrivateKeys(const util::CancelToken&) {
  return Fetch<std::vector<records::PrivateKey>>(calls::ListSSLPrivateKeys());
}

util::Status UserWebAPI::RemoveJob(const util::CancelToken&, const records::CronJob& cron) {
  return Send(calls::RemoveJob(cron), nullptr);
}

util::Status UserWebAPI::RunAPICommand(const util::CancelToken&, UAPIVersion apiVersion, const std::string& module,
                                       const std::string& function, const std::vector<std::string>& params,
                                       Result* result) {
  if (apiVersion != kCPAPI2 && apiVersion != kUAPI) {
    return util::Fail(fmt::format("unsupported API version: {}", apiVersion));
  }
  const PayloadSink payload = result != nullptr ? Into(*result) : PayloadSink{};
  return Send(Call{.Version = apiVersion, .Module = module, .Function = function, .Params = params}, payload);
}

util::Result<records::ModifiedFileInfo> UserWebAPI::SaveFileContent(const util::CancelToken&,
                                                                    const std::string& filename,
                                                                    const std::string& content,
                                                                    const std::string& targetDir) {
  if (auto prepared = calls::PrepareTargetDir(targetDir); !prepared) return std::unexpected(prepared.error());
  return Fetch<records::ModifiedFileInfo>(calls::SaveFileContent(filename, content, targetDir));
}

util::Result<std::vector<records::Certificate>> UserWebAPI::GetSSLCertificates(const util::CancelToken&) {
  return Fetch<std::vector<records::Certificate>>(calls::GetSSLCertificates());
}

}  // namespace adapters::control_panel::cpanel::uapi::web
