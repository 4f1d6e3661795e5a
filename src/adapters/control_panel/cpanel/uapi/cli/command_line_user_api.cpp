/*
 * Sends user API calls by running cPanel's tools, adapting each call to what a command line can
 * carry. Send first refuses NUL bytes, then adjusts a copy of the call for token creation, signing
 * requests and installs, and passes it to SendLaidOut. That method picks the tool by interface
 * version, runs it and gives the payload to the sink. RunAPICommand bypasses these steps and fills
 * the caller's own envelope.
 */
#include "adapters/control_panel/cpanel/uapi/cli/command_line_user_api.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "adapters/control_panel/cpanel/uapi/calls.hpp"
#include "adapters/control_panel/cpanel/uapi/records/envelopes.hpp"
#include "adapters/control_panel/cpanel/uapi/records/token.hpp"
#include "net/certificate_public_key.hpp"

namespace adapters::control_panel::cpanel::uapi::cli {
namespace {

// The calls whose missing payload the tool reports as the web interface does; for any other
// call it is "empty data received from UAPI".
bool SharesEmptyDataError(const Call& call) {
  // For these calls an empty payload still goes to the sink, which then decides what to report.
  return call.Is("SSL", "install_ssl") || call.Is("DomainInfo", "list_domains") ||
         call.Is("Fileman", "save_file_content");
}

// Names an argument in an error the way its caller knows it.
std::string Described(std::string_view argument) {
  static constexpr std::pair<std::string_view, std::string_view> kKnown[] = {
      {"dir", "target directory"}, {"file", "file name"}, {"content", "file content"}};
  // "dir" is reported as "target directory", while a name not in the table, such as "cert",
  // becomes "argument cert".
  for (const auto& [name, words] : kKnown) {
    if (argument == name) return std::string(words);
  }
  return "argument " + std::string(argument);
}

util::Status RefuseNul(const Call& call) {
  for (const std::string& param : call.Params) {
    const std::string name = param.substr(0, param.find('='));
    // The value has to be decoded before the search, because an encoded NUL appears in the
    // parameter as the harmless-looking text "%00".
    if (calls::Argument(call, name).value_or("").find('\0') != std::string::npos) {
      return util::Fail(fmt::format("the {} holds a NUL byte, which uapi cannot be given", Described(name)));
    }
  }
  return {};
}

}  // namespace

CommandLineUserAPI::CommandLineUserAPI(std::string api_v2_path, std::string api_v3_path,
                                       std::chrono::milliseconds deadline)
    : apiV2Path(std::move(api_v2_path)), apiV3Path(std::move(api_v3_path)), deadline_(deadline) {}

util::Status CommandLineUserAPI::Send(const util::CancelToken& ctx, const Call& call, const PayloadSink& payload) {
  if (auto refused = RefuseNul(call); !refused) return refused;
  // The caller's call is const, so reordering and dropping arguments happen on this copy, while
  // the lookups below still read the original.
  Call laid_out = call;
  if (call.Is("Tokens", "create_full_access")) {
    // Revoking a token that does not exist fails, which is fine: only creating counts. Its
    // reply, warnings included, is ignored.
    const Call revoke = calls::RevokeApiToken();
    // The revocation gets a cancel token of its own, so cancelling `ctx` does not interrupt it.
    records::UAPIResponse revoked;
    (void)run(util::CancelToken{}, apiV3Path, revoke.Module, revoke.Function, revoke.Params, &revoked);
  } else if (call.Is("SSL", "generate_csr")) {
    // Moves key_id behind the other arguments and keeps their order: key_id, domains, countryName
    // becomes domains, countryName, key_id.
    std::stable_partition(laid_out.Params.begin(), laid_out.Params.end(),
                          [](const std::string& param) { return !param.starts_with("key_id="); });
  } else if (call.Is("SSL", "install_ssl") && !calls::Argument(call, "key").value_or("").empty()) {
    const std::string domain = calls::Argument(call, "domain").value_or("");
    // This check must come before the key is dropped: without a matching stored key, the tool
    // would be asked to install a certificate for which the panel has no key. An install whose key
    // argument is empty skips this branch and is sent as it is.
    if (auto stored = StoresKeyOf(ctx, domain, calls::Argument(call, "cert").value_or("")); !stored) return stored;
    calls::DropArgument(laid_out, "key");
  }
  return SendLaidOut(ctx, laid_out, payload);
}

util::Status CommandLineUserAPI::SendLaidOut(const util::CancelToken& ctx, const Call& call,
                                             const PayloadSink& payload) {
  // Any version other than kCPAPI2 is treated as UAPI here, unlike in RunAPICommand, which refuses
  // unknown numbers.
  if (call.Version == kCPAPI2) {
    records::APIV2Result envelope;
    if (auto ran = run(ctx, apiV2Path, call.Module, call.Function, call.Params, &envelope); !ran) return ran;
    return payload ? payload(envelope.CpanelResult.Data) : util::Status{};
  }
  records::UAPIResponse envelope;
  if (auto ran = run(ctx, apiV3Path, call.Module, call.Function, call.Params, &envelope); !ran) return ran;
  LogWarnings(call.Module + " " + call.Function, envelope.Result.Warnings);
  // Without a sink the call counts as done once the tool reports success, so an empty payload is
  // no error.
  if (!payload) return {};
  if (envelope.Result.Data.empty() && !SharesEmptyDataError(call)) return util::Fail("empty data received from UAPI");
  return payload(envelope.Result.Data);
}

util::Status CommandLineUserAPI::StoresKeyOf(const util::CancelToken& ctx, const std::string& domain,
                                             const std::string& certificate) {
  // Ends in a colon and a space because each failure below appends its own reason to it.
  const std::string refused = fmt::format(
      "refusing to pass the private key for {} to uapi, whose arguments every local user can read: ", domain);
  auto public_key = net::CertificatePublicKey(certificate);
  if (!public_key) return util::FailWrap(refused, public_key.error());
  auto keys = ListSSLPrivateKeys(ctx);
  if (!keys) return util::FailWrap(refused + "the panel's stored keys cannot be listed: ", keys.error());
  for (const records::PrivateKey& stored : *keys) {
    // Comparing public keys is enough to find the pair, so the private key given by the caller is
    // not needed here. The first match ends the search.
    if (records::SamePublicKey(stored.PublicKey(), *public_key)) return {};
  }
  return util::Fail(refused + "the panel stores no key matching the certificate");
}

util::Status CommandLineUserAPI::RunAPICommand(const util::CancelToken& ctx, UAPIVersion apiVersion,
                                               const std::string& module, const std::string& function,
                                               const std::vector<std::string>& params, Result* result) {
  // The parameters go to the tool as given, so they must already be encoded and in the order the
  // tool expects.
  if (apiVersion == kCPAPI2) return run(ctx, apiV2Path, module, function, params, result);
  if (apiVersion == kUAPI) return run(ctx, apiV3Path, module, function, params, result);
  return util::Fail(fmt::format("unknown UAPI version: {}", apiVersion));
}

}  // namespace adapters::control_panel::cpanel::uapi::cli
