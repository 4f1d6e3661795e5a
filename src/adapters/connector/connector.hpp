#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "adapters/connector/response.hpp"
#include "core/ports/http.hpp"
#include "net/http_session.hpp"
#include "util/err.hpp"
#include "util/limits.hpp"

namespace adapters::connector {

// How long one exchange may take, and how large an answer may be. A peer that accepts and
// never answers, or trickles its answer, must not keep an unattended run alive for ever.
struct Limits {
  std::chrono::milliseconds Connect = util::limits::kConnect;
  // From the established TCP connection to the end of the TLS handshake.
  std::chrono::milliseconds TlsHandshake = util::limits::kTlsHandshake;
  // The whole exchange, redirects included.
  std::chrono::milliseconds Exchange = util::limits::kExchange;
  // Larger answers are refused while they arrive.
  std::size_t MaxBody = util::limits::kAnswerBytes;
};

// An HTTP client bound to one base URL. It keeps one transfer handle for its whole life, so
// cookies carry over from request to request; connections (one per host), TLS sessions, resolved
// names and the trust store are those of its session, shared with the other clients of the run.
class Connector : public core::ports::Requester {
 public:
  // Without a session, the current one of net::HttpSession.
  explicit Connector(bool verify_tls, std::shared_ptr<net::HttpSession> session = nullptr);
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
  Connector& SetLimits(const Limits& limits);
  // Never use a proxy, whatever the environment names. Loopback is never proxied anyway.
  Connector& BypassProxy();

  // Sends one request with the client's settings and `scheme` for the token; `url` is
  // absolute or relative to the base URL. Redirects are followed only within the same
  // scheme, host and port. A successful JSON reply goes to `stream` while it arrives, when given,
  // up to the stream's own limit; a failure the stream reports is returned as it stands.
  util::Result<Reply> Send(const std::string& method, const std::string& url, const std::optional<std::string>& body,
                           const std::string& scheme, core::ports::JsonStreamTarget* stream = nullptr);

 private:
  struct Basic {
    std::string User;
    std::string Password;
  };

  struct Transfer;

  // The value of the "Authorization" header, empty when none is to be sent.
  std::string Authorization(const std::string& scheme) const;

  // Outlives the transfer handle, which is on its caches.
  std::shared_ptr<net::HttpSession> session_;
  bool verify_tls_;
  std::unique_ptr<Transfer> transfer_;
  std::string base_url_;
  std::map<std::string, std::string> headers_;
  std::optional<Basic> basic_;
  std::string token_;
  std::string scheme_ = "Bearer";
  Limits limits_{};
  bool bypass_proxy_ = false;
};

std::shared_ptr<Connector> NewHTTPConnector(bool verifyTLS, std::shared_ptr<net::HttpSession> session = nullptr);

}  // namespace adapters::connector
