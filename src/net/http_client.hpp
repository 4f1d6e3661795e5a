#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "net/headers.hpp"
#include "net/http_session.hpp"
#include "util/err.hpp"
#include "util/limits.hpp"

namespace net {

// How long one exchange may take, and how large an answer may be. A peer that accepts and
// never answers, or trickles its answer, must not keep an unattended run alive for ever.
struct HttpLimits {
  std::chrono::milliseconds Connect = util::limits::kConnect;
  // From the established TCP connection to the end of the TLS handshake.
  std::chrono::milliseconds TlsHandshake = util::limits::kTlsHandshake;
  // The whole exchange, redirects included.
  std::chrono::milliseconds Exchange = util::limits::kExchange;
  // Larger answers are refused while they arrive.
  std::size_t MaxBody = util::limits::kAnswerBytes;
};

// What arrived for one exchange: status 0 when no reply came.
struct HttpReply {
  int Status = 0;
  HeaderList Headers{};
  std::string Body{};
  // The reply's body went to the request's stream as it arrived, and Body is empty.
  bool Streamed = false;
  std::size_t StreamedBytes = 0;
};

// Takes the body of a reply while it arrives, in place of HttpReply::Body.
class BodyStream {
 public:
  virtual ~BodyStream() = default;
  // Asked once the last reply's body starts; a reply it does not take is held whole as usual.
  virtual bool Takes(int status, const HeaderList& headers) const = 0;
  // A longer body is refused while it arrives.
  virtual std::size_t MaxBytes() const = 0;
  // A failure ends the exchange and is returned as it stands.
  virtual util::Status Feed(std::string_view chunk) = 0;
};

// One request as it goes out: an absolute URL and the final header fields.
struct HttpRequest {
  std::string Method{};
  std::string Url{};
  std::map<std::string, std::string> Headers{};
  // Sent with the header fields' own Content-Type; without one, no Content-Type goes out.
  const std::string* Body = nullptr;
  BodyStream* Stream = nullptr;
};

// An HTTP client. It keeps one transfer handle for its whole life, so cookies carry over from
// request to request; connections (one per host), TLS sessions, resolved names and the trust
// store are those of its session, shared with the other clients of the run. Only https is
// spoken, and redirects (at most 10) are followed only within the same scheme, host and port.
// Proxies come from the usual environment variables; loopback is never proxied.
class HttpClient {
 public:
  // On the current session of HttpSession.
  explicit HttpClient(bool verify_tls);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  void SetLimits(const HttpLimits& limits) { limits_ = limits; }
  // Never use a proxy, whatever the environment names.
  void BypassProxy() { bypass_proxy_ = true; }

  // Sends `request` once. A failure says the method and the URL (without query) and why:
  // `Get "https://host/path": connection refused`.
  util::Result<HttpReply> Send(const HttpRequest& request);

 private:
  struct Transfer;

  // Outlives the transfer handle, which is on its caches.
  std::shared_ptr<HttpSession> session_;
  bool verify_tls_;
  std::unique_ptr<Transfer> transfer_;
  HttpLimits limits_{};
  bool bypass_proxy_ = false;
};

}  // namespace net
