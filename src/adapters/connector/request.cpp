#include "adapters/connector/request.hpp"

#include "adapters/connector/connector.hpp"
#include "net/url.hpp"
#include "util/logger.hpp"
#include "util/mask.hpp"
#include "util/text.hpp"

namespace adapters::connector {

util::Result<std::shared_ptr<core::ports::Response>> Request::Execute(const std::string& method,
                                                                      const std::string& url) {
  const bool logged = util::log::DebugEnabled();
  if (logged) util::log::Debug(fmt::format("Request: {} {}", method, net::UrlForLog(url)));
  core::ports::JsonStreamTarget* stream = result_ != nullptr ? result_->AsStream() : nullptr;
  if (stream != nullptr) stream->Begin();
  auto reply = Exchange(method, url, stream);
  // Written before the body is decoded, so that a long body is not held twice beside its
  // decoded form; masked before it is clipped: a clipped JSON text could no longer be read to
  // find its secrets.
  if (logged && reply && reply->Streamed) {
    util::log::Debug(fmt::format("Response: {} bytes of JSON, read as they arrived", reply->StreamedBytes));
  } else if (logged) {
    const std::string_view shown = reply ? util::UnicodeSpaceTrimmed(reply->Body) : std::string_view();
    util::log::Debug("Response: " + util::MaskAndClip(shown));
  }
  if (!reply) return std::unexpected(reply.error());

  util::Status decoded;
  const auto content_type = reply->Headers.Find("Content-Type");
  if (reply->Streamed) {
    decoded = stream->Finish();
  } else if (content_type && net::IsJsonContentType(*content_type) && reply->Status != 204) {
    if (reply->Status >= 200 && reply->Status <= 299 && result_ != nullptr) {
      decoded = result_->DecodeJson(reply->Body);
    } else if (reply->Status >= 400 && error_ != nullptr) {
      (void)error_->DecodeJson(reply->Body);
    }
  }
  if (!decoded) return std::unexpected(decoded.error());
  return std::make_shared<Response>(std::move(*reply), result_);
}

util::Result<net::HttpReply> Request::Exchange(const std::string& method, const std::string& url,
                                               core::ports::JsonStreamTarget* stream) {
  std::optional<std::string> body;
  if (body_) {
    if (!*body_) return std::unexpected(body_->error());
    body = **body_;
  }
  return client_.Send(method, url, body, scheme_, stream);
}

util::Result<std::shared_ptr<core::ports::Response>> Request::Get(const std::string& url) {
  return Execute("GET", url);
}

util::Result<std::shared_ptr<core::ports::Response>> Request::Post(const std::string& url) {
  return Execute("POST", url);
}

util::Result<std::shared_ptr<core::ports::Response>> Request::Put(const std::string& url) {
  return Execute("PUT", url);
}

Request& Request::SetBody(const core::ports::JsonBody& body) {
  body_ = body.EncodeJson();
  return *this;
}

Request& Request::SetError(core::ports::JsonTarget* target) {
  error_ = target;
  return *this;
}

Request& Request::SetResult(core::ports::JsonTarget* target) {
  result_ = target;
  return *this;
}

}  // namespace adapters::connector
