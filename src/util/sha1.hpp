#pragma once

#include <string>
#include <string_view>

namespace util {

// SHA-1 of the bytes of `data`, as 40 lower-case hexadecimal digits.
std::string Sha1Hex(std::string_view data);

}  // namespace util
