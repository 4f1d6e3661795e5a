#include "util/is_success.hpp"

#include "core/ports/http.hpp"

namespace util {

Status IsSuccess(const Result<std::shared_ptr<core::ports::Response>>& outcome) {
  if (!outcome) return FailWrap("request execution failed: ", outcome.error());
  if ((*outcome)->IsSuccess()) return {};
  return Fail("request failed: " + (*outcome)->String());
}

}  // namespace util
