#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/control_panel/cpanel/uapi/user_api.hpp"
#include "core/models/certificate.hpp"
#include "core/ports/http.hpp"

namespace adapters::control_panel::cpanel::uapi::web {

inline constexpr std::string_view kPanelAddress = "127.0.0.1:2083";

// The user API through cPanel's HTTPS interface on this host, authenticated as the user the
// agent runs as with a panel credential: an API token or the account's password.
class UserWebAPI : public UserAPI {
 public:
  // Looks up the current user; makes no request. `address` is host:port of the panel.
  static std::shared_ptr<UserWebAPI> New(const std::string& credentials,
                                         const std::string& address = std::string(kPanelAddress));

  // `username` absent: the user could not be looked up, and every call fails saying so.
  UserWebAPI(const std::string& credentials, std::optional<std::string> username, std::string address);

  // One call of the table, sent as GET.
  util::Status Send(const util::CancelToken& ctx, const Call& call, const PayloadSink& payload) override;
  // The transport judges the envelope itself; `result` only receives the payload.
  util::Status RunAPICommand(const util::CancelToken& ctx, UAPIVersion apiVersion, const std::string& module,
                             const std::string& function, const std::vector<std::string>& params,
                             Result* result) override;

  // Main, addon, sub and parked domains with their document roots and installed certificates.
  util::Result<std::vector<std::shared_ptr<core::models::Domain>>> ListDomains();

  std::string getUAPIUrl(const std::string& module, const std::string& function,
                         const std::vector<std::string>& params) const;
  std::string getCPAPI2Url(const std::string& module, const std::string& function,
                           const std::vector<std::string>& params) const;
  // `secret_reply`: the reply carries a key or token, which no error text may quote.
  util::Status uapiRequest(const std::string& method, const std::string& url, const PayloadSink& result,
                           bool secret_reply = false);
  util::Status cpapi2Request(const std::string& method, const std::string& url, const PayloadSink& result,
                             bool secret_reply = false);
  util::Status uapiGetRequest(const std::string& url, const PayloadSink& result, bool secret_reply = false);
  util::Status cpapi2GetRequest(const std::string& url, const PayloadSink& result, bool secret_reply = false);

 private:
  // Sends one request and decodes the reply into `envelope`.
  util::Status Execute(const std::string& method, const std::string& url, Result& envelope, bool secret_reply);

  std::shared_ptr<core::ports::Requester> apiClient;
  std::optional<std::string> username;
  const std::string address_;
  // Set once the listener at `address_` was found to be root's.
  bool peer_checked_ = false;
};

}  // namespace adapters::control_panel::cpanel::uapi::web
