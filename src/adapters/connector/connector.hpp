#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/ports/http.hpp"
#include "net/http_client.hpp"
#include "util/err.hpp"

namespace adapters::connector {

using Limits = net::HttpLimits;

// An HTTP client bound to one base URL, over one net::HttpClient: cookies carry over from
// request to request, and connections are shared with the other clients of the run.
class Connector : public core::ports::Requester {
 public:
  explicit Connector(bool verify_tls) : client_(verify_tls) {}

  // A request of this client; it must not outlive the client.
  std::unique_ptr<core::ports::Request> NewRequest() override;
  Connector& SetAuthScheme(const std::string& scheme) override;
  Connector& SetAuthToken(const std::string& token) override;
  Connector& SetAuthorizer(core::ports::Authorizer& authorizer) override;
  // Trailing "/" are removed.
  Connector& SetBaseURL(const std::string& url) override;
  Connector& SetBasicAuth(const std::string& user, const std::string& password) override;
  // The name is put into canonical form; the value replaces earlier ones.
  Connector& SetHeader(const std::string& name, const std::string& value) override;
  Connector& SetLimits(const Limits& limits);
  // Never use a proxy, whatever the environment names. Loopback is never proxied anyway.
  Connector& BypassProxy();

  // Sends one request with the client's settings and `scheme` for the token; `url` is
  // absolute or relative to the base URL. Redirects are followed only within the same
  // scheme, host and port. A successful JSON reply goes to `stream` while it arrives, when given,
  // up to the stream's own limit; a failure the stream reports is returned as it stands.
  util::Result<net::HttpReply> Send(const std::string& method, const std::string& url,
                                    const std::optional<std::string>& body, const std::string& scheme,
                                    core::ports::JsonStreamTarget* stream = nullptr);

 private:
  struct Basic {
    std::string User;
    std::string Password;
  };

  // The value of the "Authorization" header, empty when none is to be sent.
  std::string Authorization(const std::string& scheme) const;

  net::HttpClient client_;
  std::string base_url_;
  std::map<std::string, std::string> headers_;
  std::optional<Basic> basic_;
  std::string token_;
  std::string scheme_ = "Bearer";
};

std::shared_ptr<Connector> NewHTTPConnector(bool verifyTLS);

}  // namespace adapters::connector
