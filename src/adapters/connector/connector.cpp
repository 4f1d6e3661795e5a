#include "adapters/connector/connector.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <cctype>
#include <cstdlib>

#include "adapters/connector/request.hpp"
#include "adapters/connector/url.hpp"
#include "util/base64.hpp"
#include "util/curl_trust.hpp"
#include "util/text.hpp"

namespace adapters::connector {
namespace {

constexpr long kConnectTimeoutMs = 30'000;
constexpr long kContinueTimeoutMs = 1'000;
constexpr long kKeepAliveSeconds = 30;
constexpr long kIdleSeconds = 90;
constexpr long kMaxIdleConnections = 100;
constexpr long kMaxRedirects = 10;

struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderSlist = std::unique_ptr<curl_slist, SlistDeleter>;

std::size_t CollectBody(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<Reply*>(user)->Body.append(data, size * count);
  return size * count;
}

// Keeps only the header block of the last reply: redirects and interim replies each start
// a new block with their status line.
std::size_t CollectHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* reply = static_cast<Reply*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    reply->Headers.Clear();
  } else if (const std::size_t colon = line.find(':'); colon != std::string_view::npos) {
    reply->Headers.Add(std::string(line.substr(0, colon)), util::TrimSpace(line.substr(colon + 1)));
  }
  return size * count;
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

struct Connector::Transfer {
  CURL* handle = nullptr;
  char error[CURL_ERROR_SIZE] = {};

  ~Transfer() {
    if (handle != nullptr) curl_easy_cleanup(handle);
  }
};

util::Status InitHttpClient() {
  if (const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
    return util::Fail(std::string("failed to initialise the HTTP client: ") + curl_easy_strerror(code));
  }
  return {};
}

Connector::Connector(bool verify_tls) : transfer_(std::make_unique<Transfer>()) {
  CURL* h = curl_easy_init();
  transfer_->handle = h;
  if (h == nullptr) return;
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, transfer_->error);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, verify_tls ? 1L : 0L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, verify_tls ? 2L : 0L);
  util::UseTrustRootsFromEnvironment(h);
  // The connect limit covers the TLS handshake too; the whole exchange has no limit.
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
  curl_easy_setopt(h, CURLOPT_EXPECT_100_TIMEOUT_MS, kContinueTimeoutMs);
  curl_easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(h, CURLOPT_TCP_KEEPIDLE, kKeepAliveSeconds);
  curl_easy_setopt(h, CURLOPT_TCP_KEEPINTVL, kKeepAliveSeconds);
  curl_easy_setopt(h, CURLOPT_MAXAGE_CONN, kIdleSeconds);
  curl_easy_setopt(h, CURLOPT_MAXCONNECTS, kMaxIdleConnections);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // Proxies come from the usual environment variables, which the library reads by itself.
  curl_easy_setopt(h, CURLOPT_COOKIEFILE, "");
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(h, CURLOPT_USERAGENT, "keelcert-agent");
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, CollectBody);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, CollectHeader);
}

Connector::~Connector() = default;

std::unique_ptr<core::ports::Request> Connector::NewRequest() { return std::make_unique<Request>(*this, scheme_); }

Connector& Connector::SetAuthScheme(const std::string& scheme) {
  scheme_ = scheme;
  return *this;
}

Connector& Connector::SetAuthToken(const std::string& token) {
  token_ = token;
  return *this;
}

Connector& Connector::SetAuthorizer(core::ports::Authorizer& authorizer) {
  authorizer.Authorize(*this);
  return *this;
}

Connector& Connector::SetBaseURL(const std::string& url) {
  base_url_ = url.substr(0, url.find_last_not_of('/') + 1);
  return *this;
}

Connector& Connector::SetBasicAuth(const std::string& user, const std::string& password) {
  basic_ = Basic{user, password};
  return *this;
}

Connector& Connector::SetHeader(const std::string& name, const std::string& value) {
  headers_[CanonicalHeaderKey(name)] = value;
  return *this;
}

std::string Connector::Authorization(const std::string& scheme) const {
  // A usable token replaces basic authentication.
  if (!util::TrimUnicodeSpace(token_).empty()) return util::TrimUnicodeSpace(scheme + " " + token_);
  if (basic_) return "Basic " + util::Base64Encode(basic_->User + ":" + basic_->Password);
  return {};
}

util::Result<Reply> Connector::Send(const std::string& method, const std::string& url,
                                    const std::optional<std::string>& body, const std::string& scheme) {
  CURL* h = transfer_->handle;
  if (h == nullptr) return util::Fail("the HTTP client could not be created");
  if (!IsToken(method)) return util::Fail("invalid method " + util::Quote(method));
  const std::string full_url = JoinUrl(base_url_, url);

  std::map<std::string, std::string> fields = headers_;
  if (body) fields["Content-Type"] = "application/json";
  if (std::string auth = Authorization(scheme); !auth.empty()) fields["Authorization"] = std::move(auth);
  auto list = HeaderLines(fields);
  if (!list) return std::unexpected(list.error());

  static const std::string kNoBody;
  curl_easy_setopt(h, CURLOPT_URL, full_url.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, list->get());
  curl_easy_setopt(h, CURLOPT_NOBODY, 0L);
  curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, nullptr);
  if (body || HasBodySemantics(method)) {
    const std::string& data = body ? *body : kNoBody;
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

  Reply reply;
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &reply);
  transfer_->error[0] = '\0';
  const CURLcode code = curl_easy_perform(h);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
  if (code != CURLE_OK) {
    const char* detail = transfer_->error[0] != '\0' ? transfer_->error : curl_easy_strerror(code);
    return util::Fail(fmt::format("{} \"{}\": {}", Operation(method), UrlForLog(full_url), detail));
  }
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  reply.Status = static_cast<int>(status);
  return reply;
}

std::shared_ptr<Connector> NewHTTPConnector(bool verifyTLS) { return std::make_shared<Connector>(verifyTLS); }

}  // namespace adapters::connector
