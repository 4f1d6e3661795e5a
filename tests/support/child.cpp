#include "support/child.hpp"

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace testing_support {

std::string InChild(const std::function<std::string()>& body) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return "pipe failed";
  const pid_t child = ::fork();
  if (child < 0) return "fork failed";
  if (child == 0) {
    ::close(pipe_fds[0]);
    const std::string answer = body();
    const std::string sent = "answer:" + answer;
    (void)!::write(pipe_fds[1], sent.data(), sent.size());
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string received;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    received.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!received.starts_with("answer:")) return "the child ended without an answer, status " + std::to_string(status);
  return received.substr(7);
}

std::optional<std::string> InSmallFileSystem(const std::string& dir, std::size_t bytes,
                                             const std::function<std::string()>& body) {
  if (::geteuid() != 0) return std::nullopt;
  return InChild([&]() -> std::string {
    if (::unshare(CLONE_NEWNS) != 0) return "no private mount namespace";
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return "making / private failed";
    const std::string options = "size=" + std::to_string(bytes) + ",mode=755";
    if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) != 0) return "mounting tmpfs failed";
    return body();
  });
}

void FillUp(const std::string& dir) {
  const std::string path = dir + "/filler";
  FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) return;
  const std::vector<char> block(4096, 'x');
  while (std::fwrite(block.data(), 1, block.size(), file) == block.size()) {
  }
  std::fflush(file);
  // The last partial block, byte by byte.
  while (std::fputc('x', file) != EOF && std::fflush(file) == 0) {
  }
  std::fclose(file);
}

}  // namespace testing_support
