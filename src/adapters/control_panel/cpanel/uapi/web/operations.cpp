/*
 * Runs a command chosen at run time by packing its loose arguments into a Call for Send.
 */
#include <fmt/format.h>

#include "adapters/control_panel/cpanel/uapi/fetch.hpp"
#include "adapters/control_panel/cpanel/uapi/web/user_web_api.hpp"

namespace adapters::control_panel::cpanel::uapi::web {

util::Status UserWebAPI::RunAPICommand(const util::CancelToken& ctx, UAPIVersion apiVersion, const std::string& module,
                                       const std::string& function, const std::vector<std::string>& params,
                                       Result* result) {
  // Send would treat an unknown version as UAPI, so it has to be refused here.
  if (apiVersion != kCPAPI2 && apiVersion != kUAPI) {
    return util::Fail(fmt::format("unsupported API version: {}", apiVersion));
  }
  // Without a result object the sink stays empty and Deliver drops the payload.
  const PayloadSink payload = result != nullptr ? Into(*result) : PayloadSink{};
  return Send(ctx, Call{.Version = apiVersion, .Module = module, .Function = function, .Params = params}, payload);
}

}  // namespace adapters::control_panel::cpanel::uapi::web
