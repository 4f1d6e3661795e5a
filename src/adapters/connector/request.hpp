#pragma once

#include <optional>
#include <string>

#include "adapters/connector/response.hpp"
#include "core/ports/http.hpp"
#include "util/err.hpp"

namespace adapters::connector {

class Connector;

// One request of a Connector. It keeps the authorisation scheme the client had when the
// request was made; the token is read when the request is sent.
class Request : public core::ports::Request {
 public:
  Request(Connector& client, std::string scheme) : client_(client), scheme_(std::move(scheme)) {}

  // Writes the two debug lines "Request: ..." (no query) and "Response: ..." (secrets masked,
  // long bodies clipped).
  util::Result<std::shared_ptr<core::ports::Response>> Execute(const std::string& method,
                                                               const std::string& url) override;
  util::Result<std::shared_ptr<core::ports::Response>> Get(const std::string& url) override;
  util::Result<std::shared_ptr<core::ports::Response>> Post(const std::string& url) override;
  util::Result<std::shared_ptr<core::ports::Response>> Put(const std::string& url) override;
  Request& SetBody(const core::ports::JsonBody& body) override;
  // Decoded from a JSON body of status 400 or more; a failure to decode is not reported.
  Request& SetError(core::ports::JsonTarget* target) override;
  // Decoded from a JSON body of status 200 to 299 except 204; a stream record reads it while
  // it arrives.
  Request& SetResult(core::ports::JsonTarget* target) override;

 private:
  // Sends the request with its encoded body.
  util::Result<net::HttpReply> Exchange(const std::string& method, const std::string& url,
                                        core::ports::JsonStreamTarget* stream);

  Connector& client_;
  std::string scheme_;
  // Encoded when set, so an encoding failure surfaces at Execute, before anything is sent.
  std::optional<util::Result<std::string>> body_;
  core::ports::JsonTarget* result_ = nullptr;
  core::ports::JsonTarget* error_ = nullptr;
};

}  // namespace adapters::connector
