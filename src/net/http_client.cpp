#include "net/http_client.hpp"

#include <curl/curl.h>
#include <fmt/format.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>

#include "net/handle.hpp"
#include "net/session_caches.hpp"
#include "net/url.hpp"
#include "util/stop_signal.hpp"
#include "util/text.hpp"

namespace net {
namespace {

constexpr long kContinueTimeoutMs = 1'000;
constexpr long kKeepAliveSeconds = 30;
constexpr long kIdleSeconds = 90;
constexpr long kMaxIdleConnections = 100;
constexpr long kUploadBufferBytes = 16 * 1024;

using HeaderSlist = net::Owned<curl_slist, curl_slist_free_all>;

// One exchange as the transfer callbacks see it.
struct Exchange {
  CURL* Handle = nullptr;
  const HttpLimits& Limits;
  // Where the request went; redirects must stay there.
  std::optional<net::Origin> Origin{};
  // Set once a connection (TLS included) stands, new or reused.
  bool Connected = false;
  HttpReply Reply{};
  int BlockStatus = 0;
  std::optional<std::chrono::steady_clock::time_point> HandshakeStart{};
  // Null when the peer's certificate is not verified.
  SessionCaches* Trust = nullptr;
  // Why a callback stopped the transfer.
  std::string Refusal{};
  // Where a reply the stream takes goes while it arrives; null when every reply is held whole.
  BodyStream* Stream = nullptr;
  // Set when the stream refused the reply: the failure is the stream's, not the exchange's.
  std::optional<util::Err> StreamFailure{};
};

std::string TooLarge(std::size_t limit) {
  return "answer refused: larger than the limit of " + util::FormatSize(limit);
}

// The largest reply the exchange may take: a stream's reply is never held whole.
std::size_t LargestReply(const Exchange& exchange) {
  return exchange.Stream != nullptr ? std::max(exchange.Limits.MaxBody, exchange.Stream->MaxBytes())
                                    : exchange.Limits.MaxBody;
}

bool StreamsReply(const Exchange& exchange) {
  return exchange.Stream != nullptr && exchange.Stream->Takes(exchange.BlockStatus, exchange.Reply.Headers);
}

std::size_t FeedStream(Exchange& exchange, std::string_view chunk) {
  if (chunk.size() > exchange.Stream->MaxBytes() - exchange.Reply.StreamedBytes) {
    exchange.Refusal = TooLarge(exchange.Stream->MaxBytes());
    return 0;
  }
  exchange.Reply.StreamedBytes += chunk.size();
  if (auto fed = exchange.Stream->Feed(chunk); !fed) {
    exchange.StreamFailure = fed.error();
    return 0;
  }
  return chunk.size();
}

std::size_t CollectBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  if (!exchange->Reply.Streamed && exchange->Reply.Body.empty()) exchange->Reply.Streamed = StreamsReply(*exchange);
  if (exchange->Reply.Streamed) return FeedStream(*exchange, std::string_view(data, size * count));
  if (size * count > exchange->Limits.MaxBody - exchange->Reply.Body.size()) {
    exchange->Refusal = TooLarge(exchange->Limits.MaxBody);
    return 0;
  }
  if (exchange->Reply.Body.empty()) {
    // Sized once from the announced length, within the limit: growing by doubling would leave
    // up to half of a long listing's buffer unused.
    curl_off_t announced = -1;
    curl_easy_getinfo(exchange->Handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    if (announced > 0 && static_cast<std::uint64_t>(announced) <= exchange->Limits.MaxBody) {
      exchange->Reply.Body.reserve(static_cast<std::size_t>(announced));
    }
  }
  exchange->Reply.Body.append(data, size * count);
  return size * count;
}

// A redirect is followed only to where the request went: another host could answer in the
// provider's name, and plain http would carry the next request in clear.
bool RedirectAllowed(Exchange& exchange, std::string_view location) {
  char* current = nullptr;
  curl_easy_getinfo(exchange.Handle, CURLINFO_EFFECTIVE_URL, &current);
  const auto target = ResolveUrl(current != nullptr ? current : "", location);
  if (target && exchange.Origin && OriginOf(*target) == exchange.Origin) return true;
  exchange.Refusal = fmt::format("redirect to {} refused: only the same scheme, host and port are followed",
                                 UrlForLog(target.value_or(std::string(location))));
  return false;
}

// Keeps only the header block of the last reply: redirects and interim replies each start
// a new block with their status line.
std::size_t CollectHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    exchange->Reply.Headers.Clear();
    const std::size_t code = line.find(' ');
    exchange->BlockStatus =
        code == std::string_view::npos ? 0 : std::atoi(std::string(line.substr(code + 1, 3)).c_str());
  } else if (const std::size_t colon = line.find(':'); colon != std::string_view::npos) {
    const std::string value = util::TrimSpace(line.substr(colon + 1));
    const std::string_view name = line.substr(0, colon);
    if (exchange->BlockStatus / 100 == 3 && util::EqualsIgnoreCase(name, "Location") &&
        !RedirectAllowed(*exchange, value)) {
      return 0;
    }
    exchange->Reply.Headers.Add(std::string(name), value);
  }
  return size * count;
}

// Called when a new TLS session is set up, right after the TCP connection stood.
CURLcode StartHandshake(CURL*, void* ssl_ctx, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  exchange->HandshakeStart = std::chrono::steady_clock::now();
  // The library has the TLS buffers freed after every record; a connection that carries a
  // run's requests keeps them instead of allocating two 17 kB buffers per exchange.
  SSL_CTX_clear_mode(static_cast<SSL_CTX*>(ssl_ctx), SSL_MODE_RELEASE_BUFFERS);
  if (exchange->Trust == nullptr) return CURLE_OK;
  const CURLcode trusted = exchange->Trust->TrustFor(ssl_ctx);
  if (trusted != CURLE_OK) exchange->Refusal = exchange->Trust->TrustFailure();
  return trusted;
}

// A stop signal ends the exchange. The library's connect limit covers TCP and TLS together;
// the handshake gets its own shorter one. Called about once a second, and whenever data moves.
int WatchTransfer(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* exchange = static_cast<Exchange*>(user);
  if (auto stopped = util::CheckNotStopped(); !stopped) {
    exchange->Refusal = stopped.error().text();
    return 1;
  }
  if (!exchange->HandshakeStart) return 0;
  curl_off_t done = 0;
  curl_easy_getinfo(exchange->Handle, CURLINFO_APPCONNECT_TIME_T, &done);
  if (done != 0) {
    exchange->HandshakeStart.reset();
    return 0;
  }
  if (std::chrono::steady_clock::now() - *exchange->HandshakeStart < exchange->Limits.TlsHandshake) return 0;
  exchange->Refusal = "TLS handshake timed out after " + util::FormatSeconds(exchange->Limits.TlsHandshake);
  return 1;
}

int MarkConnected(void* user, char*, char*, int, int) {
  static_cast<Exchange*>(user)->Connected = true;
  return CURL_PREREQFUNC_OK;
}

// What went wrong, for the error text: never the library's bare code when we know better.
std::string FailureDetail(const Exchange& exchange, CURLcode code, const char* library_text) {
  if (!exchange.Refusal.empty()) return exchange.Refusal;
  if (code == CURLE_FILESIZE_EXCEEDED) return TooLarge(LargestReply(exchange));
  if (code == CURLE_OPERATION_TIMEDOUT) {
    // Which limit ran out follows from how far the exchange got; comparing clocks races the
    // library's own timer.
    if (!exchange.Connected && exchange.Limits.Connect < exchange.Limits.Exchange)
      return "connection timed out after " + util::FormatSeconds(exchange.Limits.Connect);
    return "timed out after " + util::FormatSeconds(exchange.Limits.Exchange);
  }
  return library_text;
}

util::Result<HeaderSlist> HeaderLines(const std::map<std::string, std::string>& fields) {
  HeaderSlist list;
  auto append = [&list](const std::string& line) {
    // The head stays the same once the list exists.
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (!list) list.reset(grown);
  };
  for (const auto& [name, value] : fields) {
    // A line break in a name or value would let a value start a header of its own.
    if (!IsToken(name)) return util::Fail("invalid header field name " + util::Quote(name));
    if (!IsValidHeaderValue(value)) return util::Fail("invalid header field value for " + util::Quote(name));
    append(value.empty() ? name + ";" : name + ": " + value);
  }
  // Without a body there is no content type; the library would otherwise add a form type to POST.
  if (!fields.contains("Content-Type")) append("Content-Type:");
  return list;
}

// The verb as failure texts name it: "Post", "Get".
std::string Operation(const std::string& method) {
  std::string op = util::ToLower(method);
  if (!op.empty()) op[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(op[0])));
  return op;
}

bool HasBodySemantics(const std::string& method) { return method == "POST" || method == "PUT" || method == "PATCH"; }

}  // namespace

struct HttpClient::Transfer {
  CURL* Handle = nullptr;
  char Error[CURL_ERROR_SIZE] = {};
  // The last URL sent to and its origin: a client asks the same address again and again.
  std::optional<std::string> LastUrl;
  std::optional<Origin> LastOrigin;

  const std::optional<Origin>& OriginFor(const std::string& url) {
    if (LastUrl != url) {
      LastOrigin = OriginOf(url);
      LastUrl = url;
    }
    return LastOrigin;
  }

  ~Transfer() {
    if (Handle != nullptr) curl_easy_cleanup(Handle);
  }
};

HttpClient::HttpClient(bool verify_tls)
    : session_(HttpSession::Current()), verify_tls_(verify_tls), transfer_(std::make_unique<Transfer>()) {
  CURL* h = curl_easy_init();
  transfer_->Handle = h;
  if (h == nullptr) return;
  session_->Caches().Attach(h);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, transfer_->Error);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, verify_tls ? 1L : 0L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, verify_tls ? 2L : 0L);
  curl_easy_setopt(h, CURLOPT_EXPECT_100_TIMEOUT_MS, kContinueTimeoutMs);
  // Each HTTPS request is staged in a buffer of this size, allocated anew for every exchange;
  // a longer request goes out in pieces. The default is 64 kB.
  curl_easy_setopt(h, CURLOPT_UPLOAD_BUFFERSIZE, kUploadBufferBytes);
  curl_easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(h, CURLOPT_TCP_KEEPIDLE, kKeepAliveSeconds);
  curl_easy_setopt(h, CURLOPT_TCP_KEEPINTVL, kKeepAliveSeconds);
  curl_easy_setopt(h, CURLOPT_MAXAGE_CONN, kIdleSeconds);
  curl_easy_setopt(h, CURLOPT_MAXCONNECTS, kMaxIdleConnections);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, util::limits::kRedirects);
  // Every peer speaks TLS: credentials go out with every request.
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  // Proxies come from the usual environment variables, which the library reads by itself.
  curl_easy_setopt(h, CURLOPT_COOKIEFILE, "");
  curl_easy_setopt(h, CURLOPT_USERAGENT, "keelcert-agent");
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, CollectBody);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, CollectHeader);
  curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, StartHandshake);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, WatchTransfer);
  curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, MarkConnected);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
}

HttpClient::~HttpClient() = default;

util::Result<HttpReply> HttpClient::Send(const HttpRequest& request) {
  CURL* h = transfer_->Handle;
  if (h == nullptr) return util::Fail("the HTTP client could not be created");
  const std::string& method = request.Method;
  if (!IsToken(method)) return util::Fail("invalid method " + util::Quote(method));
  auto list = HeaderLines(request.Headers);
  if (!list) return std::unexpected(list.error());

  static const std::string kNoBody;
  curl_easy_setopt(h, CURLOPT_URL, request.Url.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, list->get());
  curl_easy_setopt(h, CURLOPT_NOBODY, 0L);
  curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, nullptr);
  if (request.Body != nullptr || HasBodySemantics(method)) {
    const std::string& data = request.Body != nullptr ? *request.Body : kNoBody;
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, data.data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(data.size()));
  } else if (method == "HEAD") {
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  }
  if (method != "GET" && method != "POST" && method != "HEAD") {
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
  }

  Exchange exchange{.Handle = h,
                    .Limits = limits_,
                    .Origin = transfer_->OriginFor(request.Url),
                    .Trust = verify_tls_ ? &session_->Caches() : nullptr,
                    .Stream = request.Stream};
  // A proxy would see the loopback peer's credentials, and the panel's TLS is not verified.
  const bool direct = bypass_proxy_ || (exchange.Origin && IsLoopback(*exchange.Origin));
  curl_easy_setopt(h, CURLOPT_PROXY, direct ? "" : nullptr);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits_.Connect.count()));
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(limits_.Exchange.count()));
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(LargestReply(exchange)));
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &exchange);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &exchange);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &exchange);
  curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, &exchange);
  curl_easy_setopt(h, CURLOPT_PREREQDATA, &exchange);
  transfer_->Error[0] = '\0';
  const CURLcode code = curl_easy_perform(h);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
  if (exchange.StreamFailure) return std::unexpected(*exchange.StreamFailure);
  if (code != CURLE_OK) {
    const char* library_text = transfer_->Error[0] != '\0' ? transfer_->Error : curl_easy_strerror(code);
    return util::Fail(fmt::format("{} \"{}\": {}", Operation(method), UrlForLog(request.Url),
                                  FailureDetail(exchange, code, library_text)));
  }
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  exchange.Reply.Status = static_cast<int>(status);
  return std::move(exchange.Reply);
}

}  // namespace net
