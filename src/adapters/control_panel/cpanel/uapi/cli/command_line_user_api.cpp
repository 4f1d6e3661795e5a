#include "adapters/control_panel/cpanel/uapi/cli/command_line_user_api.hpp"

#include <fmt/format.h>

#include "adapters/control_panel/cpanel/uapi/records/envelopes.hpp"
#include "adapters/control_panel/cpanel/uapi/records/token.hpp"
#include "net/certificate_public_key.hpp"

namespace adapters::control_panel::cpanel::uapi::cli {
namespace {

// The calls whose missing payload the tool reports as the web interface does; for any other
// call it is "empty data received from UAPI".
bool SharesEmptyDataError(const Call& call) {
  return (call.Module == "SSL" && call.Function == "install_ssl") ||
         (call.Module == "DomainInfo" && call.Function == "list_domains") ||
         (call.Module == "Fileman" && call.Function == "save_file_content");
}

}  // namespace

CommandLineUserAPI::CommandLineUserAPI(std::string api_v2_path, std::string api_v3_path,
                                       std::chrono::milliseconds deadline)
    : apiV2Path(std::move(api_v2_path)), apiV3Path(std::move(api_v3_path)), deadline_(deadline) {}

util::Status CommandLineUserAPI::Send(const util::CancelToken& ctx, const Call& call, const PayloadSink& payload) {
  if (call.Version == kCPAPI2) {
    records::APIV2Result envelope;
    if (auto ran = run(ctx, apiV2Path, call.Module, call.Function, call.Params, &envelope); !ran) return ran;
    return payload ? payload(envelope.CpanelResult.Data) : util::Status{};
  }
  records::UAPIResponse envelope;
  if (auto ran = run(ctx, apiV3Path, call.Module, call.Function, call.Params, &envelope); !ran) return ran;
  LogWarnings(call.Module + " " + call.Function, envelope.Result.Warnings);
  if (!payload) return {};
  if (envelope.Result.Data.empty() && !SharesEmptyDataError(call)) return util::Fail("empty data received from UAPI");
  return payload(envelope.Result.Data);
}

bool CommandLineUserAPI::Alive() { return GetSSLCertificates(util::CancelToken{}).has_value(); }

util::Result<std::string> CommandLineUserAPI::CreateApiToken(const util::CancelToken& ctx,
                                                             const std::string& /*existingCredentials*/) {
  // Revoking a token that does not exist fails, which is fine: only creating counts. Its reply,
  // warnings included, is ignored.
  const Call revoke = calls::RevokeApiToken();
  records::UAPIResponse revoked;
  (void)run(util::CancelToken{}, apiV3Path, revoke.Module, revoke.Function, revoke.Params, &revoked);
  auto created = Fetch(*this, ctx, calls::CreateApiToken());
  if (!created) return std::unexpected(created.error());
  return created->Token;
}

util::Result<records::SSLInstallationResult> CommandLineUserAPI::InstallSSLOnDomain(const util::CancelToken& ctx,
                                                                                    const std::string& domain,
                                                                                    const std::string& certificate,
                                                                                    const std::string& key,
                                                                                    const std::string& chain) {
  if (key.empty()) return TransportUserAPI::InstallSSLOnDomain(ctx, domain, certificate, key, chain);
  if (auto stored = StoresKeyOf(ctx, domain, certificate); !stored) return std::unexpected(stored.error());
  return Fetch(*this, ctx, calls::InstallSSLWithStoredKey(domain, certificate, chain));
}

util::Status CommandLineUserAPI::StoresKeyOf(const util::CancelToken& ctx, const std::string& domain,
                                             const std::string& certificate) {
  const std::string refused = fmt::format(
      "refusing to pass the private key for {} to uapi, whose arguments every local user can read: ", domain);
  auto public_key = net::CertificatePublicKey(certificate);
  if (!public_key) return util::FailWrap(refused, public_key.error());
  auto keys = ListSSLPrivateKeys(ctx);
  if (!keys) return util::FailWrap(refused + "the panel's stored keys cannot be listed: ", keys.error());
  for (const records::PrivateKey& stored : *keys) {
    if (records::SamePublicKey(stored.PublicKey(), *public_key)) return {};
  }
  return util::Fail(refused + "the panel stores no key matching the certificate");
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
  return TransportUserAPI::SaveFileContent(ctx, filename, content, targetDir);
}

}  // namespace adapters::control_panel::cpanel::uapi::cli
