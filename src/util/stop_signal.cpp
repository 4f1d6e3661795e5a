#include "util/stop_signal.hpp"

#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace util {
namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

volatile std::sig_atomic_t g_signal = 0;
int g_fd = -1;

void NoteStop(int signal) {
  const int saved = errno;
  if (g_signal == 0) g_signal = signal;
  // An eventfd write never blocks, and the counter is never read back, so the descriptor stays
  // readable for good.
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(g_fd, &one, sizeof one);
  errno = saved;
}

const char* Name(int signal) {
  switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return nullptr;
  }
}

}  // namespace

void CatchStopSignals() {
  g_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  struct sigaction action {};
  action.sa_handler = NoteStop;
  sigemptyset(&action.sa_mask);
  // No SA_RESETHAND: timeout(1) sends its signal twice, to the agent and to its group, and
  // the second must not cut the unwinding short.
  action.sa_flags = SA_RESTART;
  for (const int signal : kStopSignals) {
    struct sigaction previous {};
    if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

std::optional<int> StopSignal() {
  if (g_signal == 0) return std::nullopt;
  return static_cast<int>(g_signal);
}

int StopSignalFd() { return g_fd; }

Err Interrupted(int signal) {
  const char* name = Name(signal);
  return Err::Make("interrupted by " + (name != nullptr ? std::string(name) : "signal " + std::to_string(signal)));
}

Status CheckNotStopped() {
  if (const auto signal = StopSignal()) return std::unexpected(Interrupted(*signal));
  return {};
}

void EndByStopSignal() {
  const auto signal = StopSignal();
  if (!signal) return;
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(*signal, &action, nullptr);
  ::raise(*signal);
  // Only if the signal is blocked: the shell's convention for a death by signal.
  std::_Exit(128 + *signal);
}

}  // namespace util
