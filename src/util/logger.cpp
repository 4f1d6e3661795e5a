#include "util/logger.hpp"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "util/limits.hpp"
#include "util/log_file.hpp"
#include "util/text.hpp"

namespace util {
namespace {

constinit Logger g_logger;

bool IsBareLogText(std::string_view text) {
  for (unsigned char c : text) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '/' || c == '@' || c == '^' || c == '+';
    if (!plain) return false;
  }
  return true;
}

void WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Whether the line was written; `check_size`: whether the file is first rotated when it has
// grown too large. A log that cannot be used safely is said so once on standard error, never
// standard output (whose JSON callers parse), and dropped for the rest of the run.
bool AppendToFile(std::string& path, std::string_view line, bool check_size) {
  auto fd = OpenLogFile(path, check_size ? limits::kLogFileBytes : 0);
  if (!fd) {
    WriteAll(STDERR_FILENO, "keelcert-agent: not writing the log: " + ForTerminal(fd.error().text()) +
                                "; this run goes on without it\n");
    path.clear();
    return false;
  }
  WriteAll(*fd, line);
  ::close(*fd);
  return true;
}

std::string FormatTerminalLine(const Instant& time, Level level, std::string_view message) {
  std::string tag(LevelName(level).substr(0, 4));
  for (char& c : tag) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return fmt::format("{}[{}] {}\n", tag, time.FormatSeconds(), ForTerminal(message));
}

}  // namespace

std::string_view LevelName(Level level) {
  switch (level) {
    case Level::Panic: return "panic";
    case Level::Fatal: return "fatal";
    case Level::Error: return "error";
    case Level::Warning: return "warning";
    case Level::Info: return "info";
    case Level::Debug: return "debug";
    case Level::Trace: return "trace";
  }
  return "unknown";
}

std::string FormatLogFileLine(const Instant& time, Level level, std::string_view message) {
  // Built in place: every step of a run writes several lines, some with a reply in them.
  std::string line;
  line.reserve(message.size() + 64);
  line.append("time=\"").append(time.FormatSeconds()).append("\" level=").append(LevelName(level));
  if (!message.empty()) {
    line += " msg=";
    if (IsBareLogText(message)) {
      line += message;
    } else {
      AppendQuoted(line, message);
    }
  }
  line += '\n';
  return line;
}

void Logger::SetLevel(Level level) { threshold_.store(level, std::memory_order_relaxed); }

void Logger::DiscardOutput() {
  std::lock_guard lock(mu_);
  to_stderr_ = false;
}

void Logger::AddFileHook(std::string path) {
  std::lock_guard lock(mu_);
  hook_path_ = std::move(path);
  size_checked_ = false;
}

void Logger::Log(Level level, std::string_view message) {
  if (!Enabled(level)) return;
  std::lock_guard lock(mu_);
  const Instant now = Instant::NowLocal();
  if (to_stderr_) WriteAll(STDERR_FILENO, FormatTerminalLine(now, level, message));
  if (!hook_path_.empty()) {
    const bool written = AppendToFile(hook_path_, FormatLogFileLine(now, level, message), !size_checked_);
    size_checked_ = size_checked_ || written;
  }
}

Logger& GlobalLogger() { return g_logger; }

namespace log {

void Fatal(std::string_view message) {
  GlobalLogger().Log(Level::Fatal, message);
  std::exit(1);
}

}  // namespace log
}  // namespace util
