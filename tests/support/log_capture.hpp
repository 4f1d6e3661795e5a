#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dir.hpp"
#include "util/logger.hpp"

namespace testing_support {

// Collects what the process-wide logger writes while it lives, at every level down to debug,
// through the logger's own file output. Use one at a time: ending one ends all capturing.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Each entry without its time, as Entry() writes it.
  std::vector<std::string> Entries() const;
  // Everything written, for checks that a text never appears.
  std::string Text() const;

  // An entry as the log file holds it, without the time: `level=debug msg="..."`.
  static std::string Entry(util::Level level, std::string_view message);

 private:
  TempDir dir_;
  std::string path_;
};

}  // namespace testing_support
