#pragma once

#include <cstddef>
#include <string>

#include "adapters/connector/headers.hpp"
#include "core/ports/http.hpp"

namespace adapters::connector {

// What arrived for one exchange: status 0 when no reply came.
struct Reply {
  int Status = 0;
  HeaderList Headers{};
  std::string Body{};
  // A successful JSON reply went to the request's stream record as it arrived, and Body is empty.
  bool Streamed = false;
  std::size_t StreamedBytes = 0;
};

class Response : public core::ports::Response {
 public:
  Response(Reply reply, core::ports::JsonTarget* result) : reply_(std::move(reply)), result_(result) {}

  const std::string& Body() const override { return reply_.Body; }
  // Status 400 or more, or a 200 that carries a non-empty "z-error-code".
  bool IsError() const override;
  bool IsSuccess() const override { return !IsError(); }
  core::ports::JsonTarget* Result() const override { return result_; }
  int StatusCode() const override { return reply_.Status; }
  // The body without surrounding white space.
  std::string String() const override;

 private:
  Reply reply_;
  core::ports::JsonTarget* result_;
};

}  // namespace adapters::connector
