#pragma once

#include <string>

#include "util/err.hpp"

namespace util {

// The absolute path of the running executable, as the kernel reports it.
Result<std::string> ExecutablePath();

}  // namespace util
