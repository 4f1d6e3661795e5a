#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "util/cancel_token.hpp"
#include "util/err.hpp"

namespace util {

struct ProcessOutput {
  // The exit status, or 128 plus the signal number when a signal ended the process.
  int ExitCode = 0;
  std::string Stdout{};
  std::string Stderr{};
  // The signal that ended the process, 0 when it exited by itself.
  int Signal = 0;
  // The run was cancelled and the process killed; the output is what arrived until then.
  bool Cancelled = false;
};

// Runs a program directly, never through a shell. A program name without a slash is
// looked up in the search path. Both output streams are drained together, so a child that
// fills one of them cannot block.
Result<ProcessOutput> RunProcess(const std::vector<std::string>& argv, std::string_view input = {});

// The same, but when `cancel` fires the process and everything it started are killed and
// the call returns at once. Such a process runs in a process group of its own for that.
// A token that has already fired starts nothing and fails.
Result<ProcessOutput> RunProcess(const std::vector<std::string>& argv, std::string_view input,
                                 const CancelToken& cancel);

// How the process ended, for messages: "exit status 1", "signal: killed", ...
std::string DescribeExit(const ProcessOutput& output);

}  // namespace util
