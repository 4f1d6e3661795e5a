#pragma once

#include <functional>
#include <memory>
#include <string>

#include "adapters/control_panel/cpanel/uapi/user_api.hpp"

namespace adapters::control_panel::cpanel::uapi {

// Makes the web transport for a panel credential.
using WebUserApiConstructor = std::function<std::shared_ptr<UserAPI>(const std::string& credentials)>;

// Builds the transports cPanel is reached through: the command-line tools at their fixed
// paths, or the web interface through `makeWeb`.
class TransportFactory : public UserApiFactory {
 public:
  // Without `makeWeb` every web transport is an UnwiredWebUserAPI.
  explicit TransportFactory(WebUserApiConstructor makeWeb);

  std::shared_ptr<UserAPI> CreateCLIUserAPI() override;
  std::shared_ptr<UserAPI> CreateWebUserAPI(const std::string& credentials) override;

 private:
  WebUserApiConstructor makeWeb_;
};

// The process-wide transport factory, created by InitAPIFactory at start-up.
extern std::shared_ptr<UserApiFactory> APIFactory;
void InitAPIFactory(WebUserApiConstructor makeWeb);

}  // namespace adapters::control_panel::cpanel::uapi
