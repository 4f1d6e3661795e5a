#include "adapters/interactive/line_reader.hpp"

#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "adapters/interactive/output.hpp"

namespace adapters::interactive {
namespace {

constexpr char kInterrupt = 0x03;
constexpr char kEndOfInput = 0x04;
constexpr char kBackspace = 0x08;
constexpr char kDelete = 0x7f;

// Puts the terminal in character mode for the lifetime of the object.
class RawMode {
 public:
  explicit RawMode(int fd) : fd_(fd) {
    if (::tcgetattr(fd_, &saved_) != 0) return;
    termios raw = saved_;
    raw.c_lflag &= static_cast<tcflag_t>(~(ECHO | ICANON | ISIG | IEXTEN));
    raw.c_iflag &= static_cast<tcflag_t>(~(ICRNL | IXON));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    active_ = ::tcsetattr(fd_, TCSANOW, &raw) == 0;
  }
  ~RawMode() {
    if (active_) ::tcsetattr(fd_, TCSANOW, &saved_);
  }
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;

 private:
  int fd_;
  termios saved_{};
  bool active_ = false;
};

// Drops the last UTF-8 character of `line`.
void DropLastCharacter(std::string& line) {
  while (!line.empty()) {
    const bool continuation = (static_cast<unsigned char>(line.back()) & 0xC0) == 0x80;
    line.pop_back();
    if (!continuation) break;
  }
}

}  // namespace

util::Result<std::string> LineReader::ReadLine(bool hidden) {
  std::fflush(out_);
  RawMode raw(in_fd_);
  std::string line;
  for (;;) {
    char c = 0;
    const ssize_t n = ::read(in_fd_, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return util::Fail("EOF");
    if (c == '\r' || c == '\n') break;
    if (c == kInterrupt) {
      WriteOut(out_, "^C\n");
      std::fflush(out_);
      return util::Fail("interrupt");
    }
    if (c == kEndOfInput) {
      if (line.empty()) return util::Fail("EOF");
      continue;
    }
    if (c == kBackspace || c == kDelete) {
      if (!line.empty() && !hidden) WriteOut(out_, "\b \b");
      DropLastCharacter(line);
    } else if (static_cast<unsigned char>(c) >= 0x20) {
      line += c;
      if (!hidden) WriteOut(out_, std::string_view(&c, 1));
    }
    std::fflush(out_);
  }
  WriteOut(out_, "\n");
  std::fflush(out_);
  return line;
}

}  // namespace adapters::interactive
