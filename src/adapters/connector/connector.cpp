#include "adapters/connector/connector.hpp"

#include "adapters/connector/request.hpp"
#include "net/url.hpp"
#include "util/base64.hpp"
#include "util/text.hpp"

namespace adapters::connector {
namespace {

// Takes only a successful JSON reply into the stream record: an error's text is kept whole for
// the message.
class JsonReplyStream : public net::BodyStream {
 public:
  explicit JsonReplyStream(core::ports::JsonStreamTarget& target) : target_(target) {}

  bool Takes(int status, const net::HeaderList& headers) const override {
    if (status / 100 != 2 || status == 204) return false;
    const auto type = headers.Find("Content-Type");
    const auto error_code = headers.Find("z-error-code");
    return type && net::IsJsonContentType(*type) && (!error_code || error_code->empty());
  }
  std::size_t MaxBytes() const override { return target_.MaxBytes(); }
  util::Status Feed(std::string_view chunk) override { return target_.Feed(chunk); }

 private:
  core::ports::JsonStreamTarget& target_;
};

}  // namespace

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
  headers_[net::CanonicalHeaderKey(name)] = value;
  return *this;
}

Connector& Connector::SetLimits(const Limits& limits) {
  client_.SetLimits(limits);
  return *this;
}

Connector& Connector::BypassProxy() {
  client_.BypassProxy();
  return *this;
}

std::string Connector::Authorization(const std::string& scheme) const {
  // A usable token replaces basic authentication.
  if (!util::TrimUnicodeSpace(token_).empty()) return util::TrimUnicodeSpace(scheme + " " + token_);
  if (basic_) return "Basic " + util::Base64Encode(basic_->User + ":" + basic_->Password);
  return {};
}

util::Result<net::HttpReply> Connector::Send(const std::string& method, const std::string& url,
                                             const std::optional<std::string>& body, const std::string& scheme,
                                             core::ports::JsonStreamTarget* stream) {
  net::HttpRequest request{.Method = method, .Url = net::JoinUrl(base_url_, url), .Headers = headers_};
  if (body) {
    request.Headers["Content-Type"] = "application/json";
    request.Body = &*body;
  }
  if (std::string auth = Authorization(scheme); !auth.empty()) request.Headers["Authorization"] = std::move(auth);
  std::optional<JsonReplyStream> json_stream;
  if (stream != nullptr) request.Stream = &json_stream.emplace(*stream);
  return client_.Send(request);
}

std::shared_ptr<Connector> NewHTTPConnector(bool verifyTLS) { return std::make_shared<Connector>(verifyTLS); }

}  // namespace adapters::connector
