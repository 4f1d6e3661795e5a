#pragma once

#include <string>

#include "core/ports/http.hpp"

namespace adapters::connector::authorizers {

class BearerAuthorizer : public core::ports::Authorizer {
 public:
  explicit BearerAuthorizer(std::string token) : Token(std::move(token)) {}

  core::ports::Requester& Authorize(core::ports::Requester& requester) override;

  std::string Token;
};

}  // namespace adapters::connector::authorizers
