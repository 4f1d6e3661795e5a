#include "support/log_capture.hpp"

#include "util/logger.hpp"

namespace testing_support {

LogCapture::LogCapture() {
  util::GlobalLogger().SetLevel(util::Level::Debug);
  util::GlobalLogger().AddFileHook(dir_ / "debug.log");
}

LogCapture::~LogCapture() {
  util::GlobalLogger().AddFileHook("");
  util::GlobalLogger().SetLevel(util::Level::Info);
}

std::string LogCapture::Text() const { return ReadFile(dir_ / "debug.log"); }

}  // namespace testing_support
