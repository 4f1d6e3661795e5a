#pragma once

#include <string>
#include <string_view>

namespace net {

// SHA-1 of the bytes of `data`, as 40 lower-case hexadecimal digits.
std::string Sha1Hex(std::string_view data);

}  // namespace net
