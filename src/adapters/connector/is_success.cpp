#include "adapters/connector/is_success.hpp"

#include "core/ports/http.hpp"
#include "util/text.hpp"

namespace adapters::connector {

util::Status IsSuccess(const util::Result<std::shared_ptr<core::ports::Response>>& outcome) {
  if (!outcome) return util::FailWrap("request execution failed: ", outcome.error());
  if ((*outcome)->IsSuccess()) return {};
  // The body may be anything up to the size limit; the error text ends up in the log.
  return util::Fail("request failed: " + util::Clip((*outcome)->String()));
}

}  // namespace adapters::connector
