/*
 * Tells whether standard input and output are both terminals, by whether tcgetattr succeeds on
 * each.
 */
#include "util/terminal.hpp"

#include <termios.h>
#include <unistd.h>

namespace util {
namespace {

bool IsTerminal(int fd) {
  termios attributes{};
  return tcgetattr(fd, &attributes) == 0;
}

}  // namespace

bool IsInteractiveTerminal() { return IsTerminal(STDIN_FILENO) && IsTerminal(STDOUT_FILENO); }

}  // namespace util
