#include <fmt/format.h>

#include "adapters/control_panel/cpanel/uapi/records/token.hpp"
#include "adapters/control_panel/cpanel/uapi/web/user_web_api.hpp"
#include "util/format_value.hpp"
#include "util/logger.hpp"

namespace adapters::control_panel::cpanel::uapi::web {
bool UserWebAPI::Alive() {
  auto listed = GetSSLCertificates(util::CancelToken{});
  if (!listed) util::log::Debugf("Alive check failed: {}", listed.error().text());
  return listed.has_value();
}

util::Result<std::string> UserWebAPI::CreateApiToken(const util::CancelToken& ctx,
                                                     const std::string& existingCredentials) {
  auto created = Fetch(*this, ctx, calls::CreateApiToken());
  if (created) return created->Token;
  if (created.error().text().find("already exists") != std::string::npos) return existingCredentials;
  return std::unexpected(created.error());
}

util::Result<std::vector<std::string>> UserWebAPI::ListAllDomains(const util::CancelToken& ctx) {
  auto domains = TransportUserAPI::ListAllDomains(ctx);
  if (domains) util::log::Info("Result" + util::FormatList(*domains));
  return domains;
}

util::Status UserWebAPI::RunAPICommand(const util::CancelToken& ctx, UAPIVersion apiVersion, const std::string& module,
                                       const std::string& function, const std::vector<std::string>& params,
                                       Result* result) {
  if (apiVersion != kCPAPI2 && apiVersion != kUAPI) {
    return util::Fail(fmt::format("unsupported API version: {}", apiVersion));
  }
  const PayloadSink payload = result != nullptr ? Into(*result) : PayloadSink{};
  return Send(ctx, Call{.Version = apiVersion, .Module = module, .Function = function, .Params = params}, payload);
}

}  // namespace adapters::control_panel::cpanel::uapi::web
