#pragma once

#include <fmt/format.h>

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>

#include "util/instant.hpp"

namespace util {

// Most severe first; an entry is kept when its level is at or above the threshold.
enum class Level { Panic, Fatal, Error, Warning, Info, Debug, Trace };

std::string_view LevelName(Level level);

// One line of the log file: time="..." level=... msg=... and a line break.
std::string FormatLogFileLine(const Instant& time, Level level, std::string_view message);

// The process-wide leveled logger. It starts with threshold info, writing to standard
// error; start-up may switch the output off and add a file that every entry is appended to.
class Logger {
 public:
  constexpr Logger() = default;

  void SetLevel(Level level);
  // Whether an entry of `level` is kept, for callers that would otherwise build it in vain.
  bool Enabled(Level level) const { return level <= threshold_.load(std::memory_order_relaxed); }
  void DiscardOutput();
  // Each entry opens the file for appending, writes one line and closes it again. A file
  // that reached 10 MiB when the process first writes to it is renamed to `path` + ".1",
  // replacing the older one: checked once, as one run adds little beside the limit. A file
  // that cannot be used safely (see OpenLogFile) is given up for the process, said once on
  // standard error.
  void AddFileHook(std::string path);
  void Log(Level level, std::string_view message);

 private:
  std::mutex mu_;
  std::atomic<Level> threshold_ = Level::Info;
  bool to_stderr_ = true;
  std::string hook_path_;
  bool size_checked_ = false;
};

Logger& GlobalLogger();

namespace log {

inline void Error(std::string_view message) { GlobalLogger().Log(Level::Error, message); }
inline void Warning(std::string_view message) { GlobalLogger().Log(Level::Warning, message); }
inline void Info(std::string_view message) { GlobalLogger().Log(Level::Info, message); }
inline void Debug(std::string_view message) { GlobalLogger().Log(Level::Debug, message); }
// Logs and ends the process with status 1.
[[noreturn]] void Fatal(std::string_view message);

inline bool DebugEnabled() { return GlobalLogger().Enabled(Level::Debug); }

// The message is formatted only when the entry is kept.
template <class... Args>
void Logf(Level level, fmt::format_string<Args...> format, Args&&... args) {
  if (GlobalLogger().Enabled(level)) GlobalLogger().Log(level, fmt::format(format, std::forward<Args>(args)...));
}
template <class... Args>
void Errorf(fmt::format_string<Args...> format, Args&&... args) {
  Logf(Level::Error, format, std::forward<Args>(args)...);
}
template <class... Args>
void Infof(fmt::format_string<Args...> format, Args&&... args) {
  Logf(Level::Info, format, std::forward<Args>(args)...);
}
template <class... Args>
void Debugf(fmt::format_string<Args...> format, Args&&... args) {
  Logf(Level::Debug, format, std::forward<Args>(args)...);
}

}  // namespace log
}  // namespace util
