#pragma once

#include <string>

#include "support/temp_dir.hpp"

namespace testing_support {

// Sends the process-wide logger's entries, debug level included, to a temporary file for
// its lifetime; the logger goes back to level info with no file afterwards.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Everything logged so far, as written to the file.
  std::string Text() const;

 private:
  TempDir dir_;
};

}  // namespace testing_support
