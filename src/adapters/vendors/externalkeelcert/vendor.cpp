#include "adapters/vendors/externalkeelcert/vendor.hpp"

#include "adapters/connector/authorizers/bearer_authorizer.hpp"
#include "adapters/connector/is_success.hpp"
#include "adapters/vendors/externalkeelcert/api/integration.hpp"

namespace adapters::vendors::externalkeelcert {
namespace {

constexpr const char* kTool = "keelcert-agent";

// What the agent tells about itself: it detects neither the panel's version nor the system.
util::json::Json InstallationMeta() {
  return {{"controlPanel", {{"name", "cPanel"}, {"version", "unknown"}}},
          {"system", {{"family", "unknown"}, {"fingerprint", "unknown"}, {"os", "unknown"}}}};
}

}  // namespace

std::shared_ptr<Vendor> New(std::shared_ptr<core::ports::Requester> client) {
  return std::make_shared<Vendor>(std::move(client));
}

util::Status Vendor::Call(const std::string& path, const core::ports::JsonBody* body, core::ports::JsonTarget* answer) {
  auto request = client_->NewRequest();
  if (body != nullptr) request->SetBody(*body);
  request->SetResult(answer);
  return connector::IsSuccess(request->Post(path));
}

util::Status Vendor::Connect(const std::string& credentials) {
  credentials_ = credentials;
  connector::authorizers::BearerAuthorizer bearer(credentials);
  client_->SetAuthorizer(bearer);
  return {};
}

util::Result<std::string> Vendor::Register(const std::string& registration_token) {
  connector::authorizers::BearerAuthorizer bearer(registration_token);
  client_->SetAuthorizer(bearer);
  api::ClientIntegrationModel integration;
  integration.Meta = InstallationMeta();
  integration.Tool = kTool;
  api::ClientIntegrationResponse answer;
  if (auto called = Call("/integrations/create", &integration, &answer); !called) {
    return std::unexpected(called.error());
  }
  // The client keeps the registration token until Connect hands it the stored access token.
  credentials_ = answer.AccessToken;
  return answer.AccessToken;
}

}  // namespace adapters::vendors::externalkeelcert
