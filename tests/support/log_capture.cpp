#include "support/log_capture.hpp"

#include <sstream>

namespace testing_support {
namespace {

std::string WithoutTime(const std::string& line) {
  const std::size_t level = line.find(" level=");
  return level == std::string::npos ? line : line.substr(level + 1);
}

}  // namespace

LogCapture::LogCapture() : path_(dir_ / "test.log") {
  util::GlobalLogger().SetLevel(util::Level::Debug);
  util::GlobalLogger().AddFileHook(path_);
}

LogCapture::~LogCapture() { util::GlobalLogger().AddFileHook(""); }

std::vector<std::string> LogCapture::Entries() const {
  std::vector<std::string> entries;
  std::istringstream lines(Text());
  for (std::string line; std::getline(lines, line);) entries.push_back(WithoutTime(line));
  return entries;
}

std::string LogCapture::Text() const { return ReadFile(path_); }

std::string LogCapture::Entry(util::Level level, std::string_view message) {
  std::string line = util::FormatLogFileLine(util::Instant(), level, message);
  line.pop_back();  // the line break
  return WithoutTime(line);
}

}  // namespace testing_support
