#pragma once

#include <string>

#include "support/temp_dir.hpp"

namespace testing_support {

// Points the process-wide logger at a temporary file at debug level for the object's
// lifetime, so tests can read the lines that were really written.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::string Text() const;

 private:
  TempDir dir_;
};

}  // namespace testing_support
