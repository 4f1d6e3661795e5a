#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "util/err.hpp"

namespace util {

struct ProcessOutput {
  // The exit status, or 128 plus the signal number when a signal ended the process.
  int ExitCode = 0;
  std::string Stdout{};
  std::string Stderr{};
};

// Runs a program directly, never through a shell. A program name without a slash is
// looked up in the search path. Both output streams are drained together, so a child that
// fills one of them cannot block.
Result<ProcessOutput> RunProcess(const std::vector<std::string>& argv, std::string_view input = {});

}  // namespace util
