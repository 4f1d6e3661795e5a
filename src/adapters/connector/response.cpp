#include "adapters/connector/response.hpp"

#include "util/text.hpp"

namespace adapters::connector {

bool Response::IsError() const {
  if (reply_.Status >= 400) return true;
  if (reply_.Status != 200) return false;
  const auto code = reply_.Headers.Find("z-error-code");
  return code && !code->empty();
}

std::string Response::String() const { return util::TrimUnicodeSpace(reply_.Body); }

}  // namespace adapters::connector
