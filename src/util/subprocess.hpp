#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "util/cancel_token.hpp"
#include "util/err.hpp"
#include "util/limits.hpp"

namespace util {

// A child that hangs or floods its output must neither keep a run alive for ever nor
// exhaust memory, so every child is bounded by default.

struct ProcessOptions {
  std::string_view Input{};
  CancelToken Cancel{};
  // From the start until the process has ended and both output streams are closed.
  std::chrono::milliseconds Deadline = limits::kToolRun;
  // The most bytes kept of each output stream.
  std::size_t OutputLimit = limits::kToolOutputBytes;
  // Names the process in failures; the program's file name when empty.
  std::string Name{};
};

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
// fills one of them cannot block. The process leads a process group of its own: when the
// token fires it is killed with everything it started and the call returns at once (a token
// that has already fired starts nothing and fails); past the deadline, or once an output
// stream outgrows its limit, the group is killed the same way and the call fails naming
// what happened. A stop signal (util/stop_signal) ends it the same way, and starts nothing
// once it has arrived.
Result<ProcessOutput> RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options);
Result<ProcessOutput> RunProcess(const std::vector<std::string>& argv, std::string_view input = {});
Result<ProcessOutput> RunProcess(const std::vector<std::string>& argv, std::string_view input,
                                 const CancelToken& cancel);

// How the process ended, for messages: "exit status 1", "signal: killed", ...
std::string DescribeExit(const ProcessOutput& output);

}  // namespace util
