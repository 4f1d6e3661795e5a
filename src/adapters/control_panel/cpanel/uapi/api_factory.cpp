/*
 * Creates the process-wide factory and the two kinds of transport it hands out. InitAPIFactory
 * must run before anything uses APIFactory, which is null until then.
 */
#include "adapters/control_panel/cpanel/uapi/api_factory.hpp"

#include "adapters/control_panel/cpanel/uapi/cli/command_line_user_api.hpp"
#include "adapters/control_panel/cpanel/uapi/cli/tool_paths.hpp"
#include "adapters/control_panel/cpanel/uapi/web/user_web_api.hpp"

namespace adapters::control_panel::cpanel::uapi {

std::shared_ptr<UserApiFactory> APIFactory;

void InitAPIFactory() { APIFactory = std::make_shared<TransportFactory>(); }

std::shared_ptr<UserAPI> TransportFactory::CreateCLIUserAPI() {
  // Both tools are looked up again for each new transport, so no path is kept between calls.
  return std::make_shared<cli::CommandLineUserAPI>(cli::FindTool("cpapi2"), cli::FindTool("uapi"));
}

std::shared_ptr<UserAPI> TransportFactory::CreateWebUserAPI(const std::string& credentials) {
  return web::UserWebAPI::New(credentials);
}

}  // namespace adapters::control_panel::cpanel::uapi
