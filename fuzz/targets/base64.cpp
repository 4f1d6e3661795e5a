// Base64 as the provider's certificate bundles and the masking of Base64 key material read it.
#include "util/base64.hpp"

#include <string>

#include "input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::Text(data, size);
  if (auto decoded = util::Base64Decode(text)) {
    fuzz::Require(decoded->size() <= text.size() / 4 * 3, "decoded more bytes than the text can carry");
  }
  const auto again = util::Base64Decode(util::Base64Encode(text));
  fuzz::Require(again.has_value() && *again == text, "encoded bytes do not decode back");
  return 0;
}
