#pragma once

#include <cstdio>
#include <string>

#include "util/err.hpp"

namespace adapters::interactive {

// Reads one answer from a terminal with the terminal's own echo and signals switched off,
// so that hidden input never appears and the interrupt key ends the question with an error
// instead of killing the process. Backspace edits; Enter ends the line.
class LineReader {
 public:
  LineReader(int in_fd, std::FILE* out) : in_fd_(in_fd), out_(out) {}

  // Fails with "interrupt" on the interrupt key and "EOF" when input ends.
  util::Result<std::string> ReadLine(bool hidden);

 private:
  int in_fd_;
  std::FILE* out_;
};

}  // namespace adapters::interactive
