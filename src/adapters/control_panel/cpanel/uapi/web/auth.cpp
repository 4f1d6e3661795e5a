/*
 * Tells an API token from a password by its form and signs requests with the token.
 */
#include "adapters/control_panel/cpanel/uapi/web/auth.hpp"

#include <regex>

namespace adapters::control_panel::cpanel::uapi::web {
namespace {

const std::regex& cpTokenRegexp() {
  static const std::regex kPattern("^[A-Z0-9]{32}$");
  return kPattern;
}

}  // namespace

bool IsApiToken(const std::string& credentials) {
  // Lower-case letters or any other length make the text count as a password.
  return credentials.size() == 32 && std::regex_match(credentials, cpTokenRegexp());
}

core::ports::Requester& cPanelTokenAuthorizer::Authorize(core::ports::Requester& requester) {
  return requester.SetAuthToken(Username + ":" + AuthToken).SetAuthScheme("cpanel");
}

}  // namespace adapters::control_panel::cpanel::uapi::web
