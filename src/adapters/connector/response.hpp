#pragma once

#include <string>

#include "core/ports/http.hpp"
#include "net/http_client.hpp"

namespace adapters::connector {

class Response : public core::ports::Response {
 public:
  Response(net::HttpReply reply, core::ports::JsonTarget* result) : reply_(std::move(reply)), result_(result) {}

  const std::string& Body() const override { return reply_.Body; }
  // Status 400 or more, or a 200 that carries a non-empty "z-error-code".
  bool IsError() const override;
  bool IsSuccess() const override { return !IsError(); }
  core::ports::JsonTarget* Result() const override { return result_; }
  int StatusCode() const override { return reply_.Status; }
  // The body without surrounding white space.
  std::string String() const override;

 private:
  net::HttpReply reply_;
  core::ports::JsonTarget* result_;
};

}  // namespace adapters::connector
