#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "adapters/connector/response.hpp"
#include "core/ports/http.hpp"
#include "util/err.hpp"

namespace adapters::connector {

// Global set-up of the HTTP client library; call once at start-up, before any Connector
// exists and while the process has a single thread.
util::Status InitHttpClient();

// An HTTP client bound to one base URL. It keeps one transfer handle for its whole life, so
// connections (one per host), TLS sessions and cookies carry over from request to request.
class Connector : public core::ports::Requester {
 public:
  explicit Connector(bool verify_tls);
  ~Connector() override;
  Connector(const Connector&) = delete;
  Connector& operator=(const Connector&) = delete;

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

  // Sends one request with the client's settings and `scheme` for the token; `url` is
  // absolute or relative to the base URL.
  util::Result<Reply> Send(const std::string& method, const std::string& url, const std::optional<std::string>& body,
                           const std::string& scheme);

 private:
  struct Basic {
    std::string User;
    std::string Password;
  };

  struct Transfer;

  // The value of the "Authorization" header, empty when none is to be sent.
  std::string Authorization(const std::string& scheme) const;

  std::unique_ptr<Transfer> transfer_;
  std::string base_url_;
  std::map<std::string, std::string> headers_;
  std::optional<Basic> basic_;
  std::string token_;
  std::string scheme_ = "Bearer";
};

std::shared_ptr<Connector> NewHTTPConnector(bool verifyTLS);

}  // namespace adapters::connector
