#include "util/is_success.hpp"

#include "core/ports/http.hpp"
#include "util/text.hpp"

namespace util {

Status IsSuccess(const Result<std::shared_ptr<core::ports::Response>>& outcome) {
  if (!outcome) return FailWrap("request execution failed: ", outcome.error());
  if ((*outcome)->IsSuccess()) return {};
  // The body may be anything up to the size limit; the error text ends up in the log.
  return Fail("request failed: " + Clip((*outcome)->String()));
}

}  // namespace util
