#include "adapters/control_panel/cpanel/uapi/api_factory.hpp"

#include "adapters/control_panel/cpanel/uapi/cli/command_line_user_api.hpp"
#include "adapters/control_panel/cpanel/uapi/unwired_web_user_api.hpp"

namespace adapters::control_panel::cpanel::uapi {

std::shared_ptr<UserApiFactory> APIFactory;

void InitAPIFactory(WebUserApiConstructor makeWeb) {
  APIFactory = std::make_shared<TransportFactory>(std::move(makeWeb));
}

TransportFactory::TransportFactory(WebUserApiConstructor makeWeb) : makeWeb_(std::move(makeWeb)) {}

std::shared_ptr<UserAPI> TransportFactory::CreateCLIUserAPI() {
  return std::make_shared<cli::CommandLineUserAPI>("/usr/bin/cpapi2", "/usr/bin/uapi");
}

std::shared_ptr<UserAPI> TransportFactory::CreateWebUserAPI(const std::string& credentials) {
  if (!makeWeb_) return std::make_shared<UnwiredWebUserAPI>();
  return makeWeb_(credentials);
}

}  // namespace adapters::control_panel::cpanel::uapi
