#pragma once

#include <memory>
#include <string>

#include "adapters/control_panel/cpanel/uapi/cli/command_line_user_api.hpp"

namespace testing_support {

// Command-line transports over the tools at the given paths; no web transport.
class ToolsApiFactory : public adapters::control_panel::cpanel::uapi::UserApiFactory {
 public:
  ToolsApiFactory(std::string cpapi2, std::string uapi) : cpapi2_(std::move(cpapi2)), uapi_(std::move(uapi)) {}

  std::shared_ptr<adapters::control_panel::cpanel::uapi::UserAPI> CreateCLIUserAPI() override {
    return std::make_shared<adapters::control_panel::cpanel::uapi::cli::CommandLineUserAPI>(cpapi2_, uapi_);
  }
  std::shared_ptr<adapters::control_panel::cpanel::uapi::UserAPI> CreateWebUserAPI(const std::string&) override {
    return nullptr;
  }

 private:
  std::string cpapi2_;
  std::string uapi_;
};

}  // namespace testing_support
