#pragma once

#include <string>

#include "util/err.hpp"

namespace app {

// What the entry point prints for a failed command: the plain line on a terminal,
// otherwise one JSON object (the structured error record when the chain holds one).
std::string FormatFailure(const util::Err& err, bool interactive);

}  // namespace app
