#include "util/subprocess.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "util/sigpipe.hpp"
#include "util/text.hpp"

extern char** environ;

namespace util {
namespace {

struct Pipe {
  int read = -1;
  int write = -1;
};

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

Result<Pipe> MakePipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return Fail(std::string("pipe: ") + std::strerror(errno));
  return Pipe{fds[0], fds[1]};
}

// Feeds `input` and drains both outputs until every stream is closed, or until `cancel_fd`
// becomes readable: then the child's process group is killed and the pump stops at once,
// since something the child started might keep the pipes open.
Status Pump(int& in_fd, std::string_view input, int& out_fd, int& err_fd, int cancel_fd, pid_t pid,
            ProcessOutput& output) {
  std::size_t fed = 0;
  if (input.empty()) CloseFd(in_fd);
  char buffer[16384];
  while (in_fd >= 0 || out_fd >= 0 || err_fd >= 0) {
    pollfd fds[4] = {{in_fd, POLLOUT, 0}, {out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}, {cancel_fd, POLLIN, 0}};
    if (::poll(fds, 4, -1) < 0) {
      if (errno == EINTR) continue;
      return Fail(std::string("poll: ") + std::strerror(errno));
    }
    if (cancel_fd >= 0 && fds[3].revents != 0) {
      ::kill(-pid, SIGKILL);
      output.Cancelled = true;
      return {};
    }
    if (in_fd >= 0 && fds[0].revents != 0) {
      const ssize_t n = ::write(in_fd, input.data() + fed, input.size() - fed);
      if (n > 0) fed += static_cast<std::size_t>(n);
      if ((n < 0 && errno != EINTR && errno != EAGAIN) || fed == input.size()) CloseFd(in_fd);
    }
    int* readers[2] = {&out_fd, &err_fd};
    std::string* sinks[2] = {&output.Stdout, &output.Stderr};
    for (int i = 0; i < 2; ++i) {
      if (*readers[i] < 0 || fds[i + 1].revents == 0) continue;
      const ssize_t n = ::read(*readers[i], buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        CloseFd(*readers[i]);
      }
    }
  }
  return {};
}

}  // namespace

Result<ProcessOutput> RunProcess(const std::vector<std::string>& argv, std::string_view input) {
  return RunProcess(argv, input, CancelToken{});
}

Result<ProcessOutput> RunProcess(const std::vector<std::string>& argv, std::string_view input,
                                 const CancelToken& cancel) {
  if (argv.empty()) return Fail("no program given");
  if (cancel.Cancelled()) return Fail("not started: cancelled");
  auto in = MakePipe();
  if (!in) return std::unexpected(in.error());
  auto out = MakePipe();
  auto err = MakePipe();
  if (!out || !err) {
    for (int fd : {in->read, in->write}) ::close(fd);
    if (out) ::close(out->read), ::close(out->write);
    if (err) ::close(err->read), ::close(err->write);
    return Fail(std::string("pipe: ") + std::strerror(errno));
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in->read, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out->write, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err->write, STDERR_FILENO);

  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  // A cancellable child leads a process group of its own, so that one kill reaches
  // whatever it started as well.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (cancel.Fd() >= 0) {
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
  }

  pid_t pid = -1;
  const int spawn_error = ::posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(in->read);
  ::close(out->write);
  ::close(err->write);
  if (spawn_error != 0) {
    for (int fd : {in->write, out->read, err->read}) ::close(fd);
    return Fail("exec " + argv[0] + ": " + std::strerror(spawn_error));
  }

  ProcessOutput output;
  Status pumped = [&] {
    // A child that exits without reading its input must not end this process.
    SigpipeIgnored guard;
    return Pump(in->write, input, out->read, err->read, cancel.Fd(), pid, output);
  }();
  for (int* fd : {&in->write, &out->read, &err->read}) CloseFd(*fd);

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return Fail("wait " + argv[0] + ": " + std::strerror(errno));
  }
  if (!pumped) return std::unexpected(pumped.error());
  output.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  output.Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return output;
}

std::string DescribeExit(const ProcessOutput& output) {
  std::string text;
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
