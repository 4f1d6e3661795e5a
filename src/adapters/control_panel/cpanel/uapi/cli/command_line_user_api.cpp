#include "adapters/control_panel/cpanel/uapi/cli/command_line_user_api.hpp"

#include <fmt/format.h>

#include "adapters/control_panel/cpanel/uapi/cli/certificate_public_key.hpp"
#include "adapters/control_panel/cpanel/uapi/records/envelopes.hpp"
#include "adapters/control_panel/cpanel/uapi/records/token.hpp"

namespace adapters::control_panel::cpanel::uapi::cli {
namespace {

constexpr Transport kCli = Transport::CommandLine;
constexpr bool kCheckPayload = true;
constexpr bool kSharedEmptyDataError = false;

}  // namespace

CommandLineUserAPI::CommandLineUserAPI(std::string api_v2_path, std::string api_v3_path,
                                       std::chrono::milliseconds deadline)
    : apiV2Path(std::move(api_v2_path)), apiV3Path(std::move(api_v3_path)), deadline_(deadline) {}

util::Status CommandLineUserAPI::Send(const util::CancelToken& ctx, const Call& call, Result& envelope) {
  const std::string& tool = call.Version == kCPAPI2 ? apiV2Path : apiV3Path;
  return run(ctx, tool, call.Module, call.Function, call.Params, &envelope);
}

template <class T>
util::Result<T> CommandLineUserAPI::Fetch(const util::CancelToken& ctx, const Call& call, bool check_payload) {
  records::UAPIResponse response;
  if (auto sent = Send(ctx, call, response); !sent) return std::unexpected(sent.error());
  LogWarnings(call.Module + " " + call.Function, response.Result.Warnings);
  if (check_payload && response.Result.Data.empty()) return util::Fail("empty data received from UAPI");
  T payload{};
  if (auto got = response.GetData(payload); !got) return std::unexpected(got.error());
  return payload;
}

util::Status CommandLineUserAPI::AddJob(const util::CancelToken& ctx, const records::CronJob& cron) {
  records::APIV2Result result;
  return Send(ctx, calls::AddJob(cron, kCli), result);
}

bool CommandLineUserAPI::Alive() { return GetSSLCertificates(util::CancelToken{}).has_value(); }

util::Result<std::string> CommandLineUserAPI::CreateApiToken(const util::CancelToken& ctx,
                                                             const std::string& /*existingCredentials*/) {
  // Revoking a token that does not exist fails, which is fine: only creating counts.
  records::UAPIResponse revoked;
  (void)Send(util::CancelToken{}, calls::RevokeApiToken(), revoked);
  auto created = Fetch<records::TokenCreateFullAccessResult>(ctx, calls::CreateApiToken(), kCheckPayload);
  if (!created) return std::unexpected(created.error());
  return created->Token;
}

util::Result<records::CertificateDetails> CommandLineUserAPI::CurrentlyInstalledOnDomainCertificate(
    const util::CancelToken& ctx, const std::string& domain) {
  return Fetch<records::CertificateDetails>(ctx, calls::CurrentlyInstalledOnDomainCertificate(domain), kCheckPayload);
}

util::Result<records::VirtualHost> CommandLineUserAPI::DomainInfo(const util::CancelToken& ctx,
                                                                  const std::string& domain) {
  return Fetch<records::VirtualHost>(ctx, calls::DomainInfo(domain), kCheckPayload);
}

util::Result<records::DomainsInfo> CommandLineUserAPI::DomainsData(const util::CancelToken& ctx) {
  return Fetch<records::DomainsInfo>(ctx, calls::DomainsData(), kCheckPayload);
}

util::Result<records::CertificateRequest> CommandLineUserAPI::GenerateCertificateSigningRequest(
    const util::CancelToken& ctx, const std::vector<std::string>& domains, const std::string& keyId,
    const std::string& countryName, const std::string& localityName, const std::string& organizationName,
    const std::string& stateOrProvinceName) {
  return Fetch<records::CertificateRequest>(
      ctx,
      calls::GenerateCertificateSigningRequest(domains, keyId, countryName, localityName, organizationName,
                                               stateOrProvinceName, kCli),
      kCheckPayload);
}

util::Result<records::PrivateKey> CommandLineUserAPI::GeneratePrivateKey(const util::CancelToken& ctx) {
  return Fetch<records::PrivateKey>(ctx, calls::GeneratePrivateKey(), kCheckPayload);
}

util::Result<records::UserInformation> CommandLineUserAPI::GetUserInformation(const util::CancelToken& ctx) {
  return Fetch<records::UserInformation>(ctx, calls::GetUserInformation(), kCheckPayload);
}

util::Result<records::SSLInstallationResult> CommandLineUserAPI::InstallSSLOnDomain(const util::CancelToken& ctx,
                                                                                    const std::string& domain,
                                                                                    const std::string& certificate,
                                                                                    const std::string& key,
                                                                                    const std::string& chain) {
  if (key.empty()) {
    return Fetch<records::SSLInstallationResult>(ctx, calls::InstallSSLOnDomain(domain, certificate, key, chain),
                                                 kSharedEmptyDataError);
  }
  if (auto stored = StoresKeyOf(ctx, domain, certificate); !stored) return std::unexpected(stored.error());
  return Fetch<records::SSLInstallationResult>(ctx, calls::InstallSSLWithStoredKey(domain, certificate, chain),
                                               kSharedEmptyDataError);
}

util::Status CommandLineUserAPI::StoresKeyOf(const util::CancelToken& ctx, const std::string& domain,
                                             const std::string& certificate) {
  const std::string refused = fmt::format(
      "refusing to pass the private key for {} to uapi, whose arguments every local user can read: ", domain);
  auto public_key = CertificatePublicKey(certificate);
  if (!public_key) return util::FailWrap(refused, public_key.error());
  auto keys = ListSSLPrivateKeys(ctx);
  if (!keys) return util::FailWrap(refused + "the panel's stored keys cannot be listed: ", keys.error());
  for (const records::PrivateKey& stored : *keys) {
    if (records::SamePublicKey(stored.PublicKey(), *public_key)) return {};
  }
  return util::Fail(refused + "the panel stores no key matching the certificate");
}

util::Result<std::vector<std::string>> CommandLineUserAPI::ListAllDomains(const util::CancelToken& ctx) {
  auto list = Fetch<records::DomainDataList>(ctx, calls::ListAllDomains(), kSharedEmptyDataError);
  if (!list) return std::unexpected(list.error());
  return list->AllDomains();
}

util::Result<std::vector<records::InstalledHost>> CommandLineUserAPI::ListInstalledHosts(const util::CancelToken& ctx) {
  return Fetch<std::vector<records::InstalledHost>>(ctx, calls::ListInstalledHosts(), kCheckPayload);
}

util::Result<std::vector<records::CronJob>> CommandLineUserAPI::ListJobs(const util::CancelToken& ctx) {
  records::APIV2Result result;
  if (auto sent = Send(ctx, calls::ListJobs(), result); !sent) return std::unexpected(sent.error());
  std::vector<records::CronJob> jobs;
  if (auto got = result.GetData(jobs); !got) return std::unexpected(got.error());
  return jobs;
}

util::Result<std::vector<records::PrivateKey>> CommandLineUserAPI::ListSSLPrivateKeys(const util::CancelToken& ctx) {
  return Fetch<std::vector<records::PrivateKey>>(ctx, calls::ListSSLPrivateKeys(), kCheckPayload);
}

util::Status CommandLineUserAPI::RemoveJob(const util::CancelToken& ctx, const records::CronJob& cron) {
  records::APIV2Result result;
  return Send(ctx, calls::RemoveJob(cron), result);
}

util::Status CommandLineUserAPI::RunAPICommand(const util::CancelToken& ctx, UAPIVersion apiVersion,
                                               const std::string& module, const std::string& function,
                                               const std::vector<std::string>& params, Result* result) {
  if (apiVersion == kCPAPI2) return run(ctx, apiV2Path, module, function, params, result);
  if (apiVersion == kUAPI) return run(ctx, apiV3Path, module, function, params, result);
  return util::Fail(fmt::format("unknown UAPI version: {}", apiVersion));
}

util::Result<records::ModifiedFileInfo> CommandLineUserAPI::SaveFileContent(const util::CancelToken& ctx,
                                                                            const std::string& filename,
                                                                            const std::string& content,
                                                                            const std::string& targetDir) {
  const std::pair<const char*, const std::string*> values[] = {
      {"target directory", &targetDir}, {"file name", &filename}, {"file content", &content}};
  for (const auto& [name, value] : values) {
    if (value->find('\0') != std::string::npos) {
      return util::Fail(fmt::format("the {} holds a NUL byte, which uapi cannot be given", name));
    }
  }
  if (auto prepared = calls::PrepareTargetDir(targetDir); !prepared) return std::unexpected(prepared.error());
  return Fetch<records::ModifiedFileInfo>(ctx, calls::SaveFileContent(filename, content, targetDir),
                                          kSharedEmptyDataError);
}

util::Result<std::vector<records::Certificate>> CommandLineUserAPI::GetSSLCertificates(const util::CancelToken& ctx) {
  return Fetch<std::vector<records::Certificate>>(ctx, calls::GetSSLCertificates(), kCheckPayload);
}

}  // namespace adapters::control_panel::cpanel::uapi::cli
