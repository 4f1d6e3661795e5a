#pragma once

#include <string>
#include <string_view>

namespace util {

// Encodes one query component in the application/x-www-form-urlencoded way: letters,
// digits and - _ . ~ stay, a space becomes +, every other byte becomes %XX (upper case).
std::string FormEncode(std::string_view text);

// Undoes that encoding: "+" is a space and %XX a byte (either case). A "%" that does not
// start a valid escape stays as it is, so raw text without escapes passes unchanged.
std::string FormDecode(std::string_view text);

}  // namespace util
