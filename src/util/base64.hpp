#pragma once

#include <string>
#include <string_view>

#include "util/err.hpp"

namespace util {

// Standard alphabet with "=" padding and no line breaks.
std::string Base64Encode(std::string_view data);
// Strict standard Base64 with padding; line breaks are skipped, anything else outside the
// alphabet fails.
Result<std::string> Base64Decode(std::string_view text);

}  // namespace util
