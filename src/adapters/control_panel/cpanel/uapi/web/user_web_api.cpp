#include "adapters/control_panel/cpanel/uapi/web/user_web_api.hpp"

#include "adapters/connector/connector.hpp"
#include "adapters/control_panel/cpanel/uapi/web/auth.hpp"
#include "util/user.hpp"

namespace adapters::control_panel::cpanel::uapi::web {
namespace {

// The panel's TLS is not verified and its requests carry the account's credential: nothing
// may stand between the agent and the loopback address.
std::shared_ptr<connector::Connector> DirectClient() {
  auto client = connector::NewHTTPConnector(false);
  client->BypassProxy();
  return client;
}

}  // namespace

std::shared_ptr<UserWebAPI> UserWebAPI::New(const std::string& credentials, const std::string& address) {
  std::optional<std::string> username;
  if (auto user = util::LookupCurrentUser()) username = user->Name;
  return std::make_shared<UserWebAPI>(credentials, std::move(username), address);
}

UserWebAPI::UserWebAPI(const std::string& credentials, std::optional<std::string> username, std::string address)
    : apiClient(DirectClient()), username(std::move(username)), address_(std::move(address)) {
  // Only a base for relative URLs, and every URL sent is absolute.
  apiClient->SetBaseURL(address_);
  if (!this->username) return;
  if (IsApiToken(credentials)) {
    cPanelTokenAuthorizer authorizer(credentials, *this->username);
    apiClient->SetAuthorizer(authorizer);
  } else {
    apiClient->SetBasicAuth(*this->username, credentials);
  }
}

}  // namespace adapters::control_panel::cpanel::uapi::web
