#include "adapters/connector/authorizers/bearer_authorizer.hpp"

namespace adapters::connector::authorizers {

core::ports::Requester& BearerAuthorizer::Authorize(core::ports::Requester& requester) {
  return requester.SetAuthToken(Token).SetAuthScheme("Bearer");
}

}  // namespace adapters::connector::authorizers
