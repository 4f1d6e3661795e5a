#pragma once

#include <string>

#include "core/ports/http.hpp"

namespace adapters::control_panel::cpanel::uapi::web {

// True when `credentials` has the form of a cPanel API token rather than a password.
bool IsApiToken(const std::string& credentials);

// Authenticates as the account's user with a cPanel API token.
class cPanelTokenAuthorizer : public core::ports::Authorizer {
 public:
  cPanelTokenAuthorizer(std::string auth_token, std::string username)
      : AuthToken(std::move(auth_token)), Username(std::move(username)) {}

  // Sends "Authorization: cpanel <Username>:<AuthToken>".
  core::ports::Requester& Authorize(core::ports::Requester& requester) override;

  std::string AuthToken;
  std::string Username;
};

}  // namespace adapters::control_panel::cpanel::uapi::web
