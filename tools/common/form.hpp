#pragma once

#include <string>
#include <string_view>

namespace sim {

// Undoes the query-component encoding: "+" is a space and %XX a byte. A "%" that does not
// start a valid escape stays as it is, so raw values without escapes pass through unchanged.
std::string FormDecode(std::string_view text);

}  // namespace sim
