/*
 * Runs a child program with its three standard streams on pipes and collects what it prints,
 * within a deadline and an output limit. RunProcess checks that a start is still wanted, makes the
 * pipes, spawns the child and hands the parent's pipe ends to Pump, which moves the data; Reap
 * then collects the exit status. Both report a Stop that tells why they ended, and anything but
 * Done makes RunProcess kill the process group and collect the child before it turns the reason
 * into a failure or a cancelled output. One deadline, fixed before the spawn, covers both phases.
 */
#include "util/subprocess.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "util/sigpipe.hpp"
#include "util/stop_signal.hpp"
#include "util/text.hpp"

extern char** environ;

namespace util {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Plain numbers without ownership: whoever holds a Pipe has to close both ends.
struct Pipe {
  int Read = -1;
  int Write = -1;
};

// Why the wait for a child ended.
enum class Stop { Done, Cancelled, Interrupted, TimedOut, StdoutFull, StderrFull };

// Resets the descriptor to -1, which poll() skips and Pump reads as a closed stream, so a second
// call does nothing.
void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Both ends are close-on-exec; the copies that dup2 puts on the child's descriptors 0, 1 and 2 are
// not. Were the child to inherit the write end of its own input, it would never see end of file
// there.
Result<Pipe> MakePipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return Fail(std::string("pipe: ") + std::strerror(errno));
  return Pipe{fds[0], fds[1]};
}

// The time left until `deadline` as a poll() timeout, at most `cap`; 0 once it has passed.
int PollTimeout(Clock::time_point deadline, milliseconds cap) {
  // Rounds up, because callers take 0 to mean that the deadline has passed: 0.4 ms left gives 1,
  // while 5 ms too late is clamped to 0.
  const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::clamp<milliseconds::rep>(std::min(left, cap).count(), 0, INT_MAX));
}

// Feeds `input` and drains both outputs until every stream is closed, the token fires, a stop
// signal arrives, the deadline passes or an output outgrows `limit`.
Result<Stop> Pump(int& in_fd, std::string_view input, int& out_fd, int& err_fd, int cancel_fd,
                  Clock::time_point deadline, std::size_t limit, ProcessOutput& output) {
  std::size_t fed = 0;
  // With nothing to feed, the child gets end of file at once.
  if (input.empty()) CloseFd(in_fd);
  char buffer[16384];
  while (in_fd >= 0 || out_fd >= 0 || err_fd >= 0) {
    const int timeout = PollTimeout(deadline, milliseconds(INT_MAX));
    if (timeout == 0) return Stop::TimedOut;
    // poll() ignores entries with a negative descriptor, so closed streams keep their place and
    // the indexes below stay fixed.
    pollfd fds[5] = {{in_fd, POLLOUT, 0},
                     {out_fd, POLLIN, 0},
                     {err_fd, POLLIN, 0},
                     {cancel_fd, POLLIN, 0},
                     {StopSignalFd(), POLLIN, 0}};
    const int ready = ::poll(fds, 5, timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return Fail(std::string("poll: ") + std::strerror(errno));
    }
    // The loop head decides whether the time is up.
    if (ready == 0) continue;
    // Looked at before any data moves, so cancellation wins over a stop signal or output that
    // arrives with it.
    if (cancel_fd >= 0 && fds[3].revents != 0) return Stop::Cancelled;
    if (fds[4].fd >= 0 && fds[4].revents != 0) return Stop::Interrupted;
    // Any event counts, not just POLLOUT: once the child has closed its input, poll() reports an
    // error, the write fails with EPIPE and the stream is closed.
    if (in_fd >= 0 && fds[0].revents != 0) {
      const ssize_t n = ::write(in_fd, input.data() + fed, input.size() - fed);
      if (n > 0) fed += static_cast<std::size_t>(n);
      // Closing after the last byte gives the child its end of file; a short write leaves the rest
      // for the next round.
      if ((n < 0 && errno != EINTR && errno != EAGAIN) || fed == input.size()) CloseFd(in_fd);
    }
    int* readers[2] = {&out_fd, &err_fd};
    std::string* sinks[2] = {&output.Stdout, &output.Stderr};
    for (int i = 0; i < 2; ++i) {
      // A hang-up sets revents too; the read then returns 0 and the stream is closed.
      if (*readers[i] < 0 || fds[i + 1].revents == 0) continue;
      const ssize_t n = ::read(*readers[i], buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
        // Exactly `limit` bytes still pass. The check follows the append, so a sink holds at most
        // one buffer more than the limit.
        if (sinks[i]->size() > limit) return i == 0 ? Stop::StdoutFull : Stop::StderrFull;
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        CloseFd(*readers[i]);
      }
    }
  }
  return Stop::Done;
}

// Waits for the child after its streams closed. It may still run without them, so the wait
// stays bounded by the deadline, the token and a stop signal; the pause between checks grows
// from 1 ms.
Result<Stop> Reap(pid_t pid, int cancel_fd, Clock::time_point deadline, int& status) {
  // The pauses run 1, 2, 4, 8, 16, 32 and then 50 ms.
  for (milliseconds pause(1);; pause = std::min(pause * 2, milliseconds(50))) {
    const pid_t reaped = ::waitpid(pid, &status, WNOHANG);
    if (reaped == pid) return Stop::Done;
    if (reaped < 0 && errno != EINTR) return Fail(std::string("wait: ") + std::strerror(errno));
    const int timeout = PollTimeout(deadline, pause);
    if (timeout == 0) return Stop::TimedOut;
    // poll() serves as the sleep here, one that the token or a stop signal can cut short.
    pollfd fds[2] = {{cancel_fd, POLLIN, 0}, {StopSignalFd(), POLLIN, 0}};
    if (::poll(fds, 2, timeout) > 0) {
      if (fds[0].revents != 0) return Stop::Cancelled;
      if (fds[1].revents != 0) return Stop::Interrupted;
    }
  }
}

// Without a slash, rfind gives npos and npos + 1 wraps to 0, so the whole name is kept;
// "/usr/bin/env" gives "env".
std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The kernel bounds each argument (128 KiB) and all of them together with the environment.
std::string TooLargeForCommandLine(const std::string& name, const std::vector<std::string>& argv) {
  std::size_t size = 0;
  // The 1 counts the terminating NUL: "ls" and "-l" make 6 bytes.
  for (const std::string& arg : argv) size += arg.size() + 1;
  return fmt::format("{}: the request is too large for the command line ({} bytes of arguments)", name, size);
}

}  // namespace

Result<ProcessOutput> RunProcess(const std::vector<std::string>& argv, std::string_view input) {
  return RunProcess(argv, ProcessOptions{.Input = input});
}

Result<ProcessOutput> RunProcess(const std::vector<std::string>& argv, std::string_view input,
                                 const CancelToken& cancel) {
  return RunProcess(argv, ProcessOptions{.Input = input, .Cancel = cancel});
}

Result<ProcessOutput> RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
  if (argv.empty()) return Fail("no program given");
  // Asked before any pipe exists, so a refusal has nothing to clean up.
  if (options.Cancel.Cancelled()) return Fail("not started: cancelled");
  if (auto stopped = CheckNotStopped(); !stopped) return FailWrap("not started: ", stopped.error());
  const std::string name = options.Name.empty() ? BaseName(argv[0]) : options.Name;
  auto in = MakePipe();
  if (!in) return std::unexpected(in.error());
  auto out = MakePipe();
  auto err = MakePipe();
  if (!out || !err) {
    for (int fd : {in->Read, in->Write}) ::close(fd);
    if (out) ::close(out->Read), ::close(out->Write);
    if (err) ::close(err->Read), ::close(err->Write);
    return Fail(std::string("pipe: ") + std::strerror(errno));
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in->Read, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out->Write, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err->Write, STDERR_FILENO);

  std::vector<char*> args;
  // The pointers borrow from `argv`, which outlives the spawn; the list must end with a null
  // pointer.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  // A group of its own, so that one kill also reaches whatever the child started: such a
  // grandchild may hold the pipes open long after the child is gone.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);

  const Clock::time_point deadline = Clock::now() + options.Deadline;
  pid_t pid = -1;
  // The error is the return value; errno is not the place to look.
  const int spawn_error = ::posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
  // The spawn's settings are done with, and so are the parent's copies of the child's pipe ends:
  // while the parent held a write end, Pump would never read end of file.
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(in->Read);
  ::close(out->Write);
  ::close(err->Write);
  if (spawn_error != 0) {
    for (int fd : {in->Write, out->Read, err->Read}) ::close(fd);
    if (spawn_error == E2BIG) return Fail(TooLargeForCommandLine(name, argv));
    return Fail("exec " + argv[0] + ": " + std::strerror(spawn_error));
  }

  ProcessOutput output;
  int status = 0;
  // The lambda limits the guard to the one phase that writes to the child.
  Result<Stop> stop = [&] {
    // A child that exits without reading its input must not end this process.
    SigpipeIgnored guard;
    return Pump(in->Write, options.Input, out->Read, err->Read, options.Cancel.Fd(), deadline, options.OutputLimit,
                output);
  }();
  for (int* fd : {&in->Write, &out->Read, &err->Read}) CloseFd(*fd);
  if (stop && *stop == Stop::Done) stop = Reap(pid, options.Cancel.Fd(), deadline, status);
  // A negative pid addresses the group, the plain one the child itself. SIGKILL cannot be caught
  // or ignored, which is why the waitpid below may block without a deadline.
  if (!stop || *stop != Stop::Done) {
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) return Fail("wait " + argv[0] + ": " + std::strerror(errno));
    }
  }
  if (!stop) return std::unexpected(stop.error());
  switch (*stop) {
    case Stop::TimedOut: return Fail(fmt::format("{} timed out after {}", name, FormatSeconds(options.Deadline)));
    case Stop::StdoutFull:
      return Fail(fmt::format("{} wrote more than {} to standard output", name, FormatSize(options.OutputLimit)));
    case Stop::StderrFull:
      return Fail(fmt::format("{} wrote more than {} to standard error", name, FormatSize(options.OutputLimit)));
    case Stop::Interrupted: return FailWrap(name + " killed: ", Interrupted(StopSignal().value_or(0)));
    // Not a failure: the partial output goes back with the flag set.
    case Stop::Cancelled: output.Cancelled = true; break;
    case Stop::Done: break;
  }
  // Signal 9 gives 128 + 9 = 137, as a shell reports it.
  output.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  output.Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return output;
}

std::string DescribeExit(const ProcessOutput& output) {
  std::string text;
  // Tested first, because ExitCode is set after a signal as well.
  if (output.Signal != 0) {
    const char* name = ::strsignal(output.Signal);
    text = "signal: " + ToLower(name != nullptr ? name : std::to_string(output.Signal));
  } else {
    text = "exit status " + std::to_string(output.ExitCode);
  }
  if (output.Cancelled) text += " (cancelled)";
  return text;
}

}  // namespace util
