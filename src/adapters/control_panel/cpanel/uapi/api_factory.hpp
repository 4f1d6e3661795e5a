#pragma once

#include <memory>
#include <string>

#include "adapters/control_panel/cpanel/uapi/user_api.hpp"

namespace adapters::control_panel::cpanel::uapi {

// Builds the transports cPanel is reached through: the command-line tools (in /usr/bin, else
// in /usr/local/cpanel/bin), or the web interface on its fixed address.
class TransportFactory : public UserApiFactory {
 public:
  std::shared_ptr<UserAPI> CreateCLIUserAPI() override;
  std::shared_ptr<UserAPI> CreateWebUserAPI(const std::string& credentials) override;
};

// The process-wide transport factory, created by InitAPIFactory at start-up.
extern std::shared_ptr<UserApiFactory> APIFactory;
void InitAPIFactory();

}  // namespace adapters::control_panel::cpanel::uapi
