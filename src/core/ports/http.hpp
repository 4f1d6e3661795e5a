#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "util/err.hpp"

namespace core::ports {

// A record sent as a JSON body. The adapters that own wire records implement it, so that
// the HTTP layer can send "any record" without knowing its type.
class JsonBody {
 public:
  virtual ~JsonBody() = default;
  virtual util::Result<std::string> EncodeJson() const = 0;
};

class JsonStreamTarget;

// A record that a JSON reply body is decoded into.
class JsonTarget {
 public:
  virtual ~JsonTarget() = default;
  virtual util::Status DecodeJson(std::string_view body) = 0;
  // Non-null when the record reads its reply while it arrives.
  virtual JsonStreamTarget* AsStream() { return nullptr; }
};

// A record whose reply may be too long to hold as text: a successful JSON reply is fed to it
// while it arrives, and never kept whole. DecodeJson of a whole text reads the same record.
class JsonStreamTarget : public JsonTarget {
 public:
  // The longest reply it accepts, in place of the client's limit for a reply held whole.
  virtual std::size_t MaxBytes() const = 0;
  // Starts a new reply; what an earlier one left is dropped.
  virtual void Begin() = 0;
  virtual util::Status Feed(std::string_view chunk) = 0;
  virtual util::Status Finish() = 0;

  util::Status DecodeJson(std::string_view body) final {
    Begin();
    if (auto fed = Feed(body); !fed) return fed;
    return Finish();
  }
  JsonStreamTarget* AsStream() final { return this; }
};

// A record that travels both ways.
class JsonRecord : public JsonBody, public JsonTarget {};

// One HTTP reply.
class Response {
 public:
  virtual ~Response() = default;

  virtual const std::string& Body() const = 0;
  virtual bool IsError() const = 0;
  virtual bool IsSuccess() const = 0;
  // The record given to SetResult of the request, filled from the body; null when none was set.
  virtual JsonTarget* Result() const = 0;
  virtual int StatusCode() const = 0;
  virtual std::string String() const = 0;
};

// One HTTP request being built. The records handed to SetResult and SetError are owned by
// the caller and must outlive the exchange.
class Request {
 public:
  virtual ~Request() = default;

  virtual util::Result<std::shared_ptr<Response>> Execute(const std::string& method, const std::string& url) = 0;
  virtual util::Result<std::shared_ptr<Response>> Get(const std::string& url) = 0;
  virtual util::Result<std::shared_ptr<Response>> Post(const std::string& url) = 0;
  virtual util::Result<std::shared_ptr<Response>> Put(const std::string& url) = 0;
  virtual Request& SetBody(const JsonBody& body) = 0;
  virtual Request& SetError(JsonTarget* target) = 0;
  virtual Request& SetResult(JsonTarget* target) = 0;
};

class Requester;

// Applies one authentication scheme to a client.
class Authorizer {
 public:
  virtual ~Authorizer() = default;
  virtual Requester& Authorize(Requester& requester) = 0;
};

// An HTTP client bound to one base URL; every setter changes all later requests and
// returns the same client so calls can be chained.
class Requester {
 public:
  virtual ~Requester() = default;

  virtual std::unique_ptr<Request> NewRequest() = 0;
  virtual Requester& SetAuthScheme(const std::string& scheme) = 0;
  virtual Requester& SetAuthToken(const std::string& token) = 0;
  virtual Requester& SetAuthorizer(Authorizer& authorizer) = 0;
  virtual Requester& SetBaseURL(const std::string& url) = 0;
  virtual Requester& SetBasicAuth(const std::string& user, const std::string& password) = 0;
  virtual Requester& SetHeader(const std::string& name, const std::string& value) = 0;
};

}  // namespace core::ports
