// Measures one program run, not its children: wall time, its own CPU time and peak resident
// size, taken at its exit stop under ptrace; or the median wall time of many runs.
//   measure RESULT_FILE PROGRAM [ARG...]   writes "<wall µs> <cpu µs> <peak KiB> <exit status>"
//   measure --repeat N PROGRAM [ARG...]    prints "<median µs> <min µs>", output discarded

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

long long MicrosSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
}

// CPU time of every thread of the process, ended ones included, never its children.
long long ProcessCpuMicros(pid_t pid) {
  clockid_t clock{};
  timespec spent{};
  if (::clock_getcpuclockid(pid, &clock) != 0 || ::clock_gettime(clock, &spent) != 0) return -1;
  return spent.tv_sec * 1000000LL + spent.tv_nsec / 1000;
}

long long PeakResidentKib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) return std::atoll(line.c_str() + 6);
  }
  return -1;
}

int MeasureOnce(const char* result_file, char** argv) {
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) return std::perror("fork"), 1;
  if (pid == 0) {
    ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    ::execvp(argv[0], argv);
    std::perror(argv[0]);
    ::_exit(127);
  }
  long long cpu = -1;
  long long peak = -1;
  int status = 0;
  bool started = false;
  while (::waitpid(pid, &status, 0) == pid) {
    if (WIFEXITED(status) || WIFSIGNALED(status)) break;
    if (!WIFSTOPPED(status)) continue;
    int forward = 0;
    if (!started && WSTOPSIG(status) == SIGTRAP) {
      started = true;  // stopped after exec
      ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL);
    } else if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      cpu = ProcessCpuMicros(pid);
      peak = PeakResidentKib(pid);
    } else {
      forward = WSTOPSIG(status);
    }
    ::ptrace(PTRACE_CONT, pid, nullptr, forward);
  }
  const long long wall = MicrosSince(start);
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::FILE* out = std::fopen(result_file, "w");
  if (out == nullptr) return std::perror(result_file), 1;
  std::fprintf(out, "%lld %lld %lld %d\n", wall, cpu, peak, code);
  std::fclose(out);
  return 0;
}

int MedianOfRuns(int runs, char** argv) {
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<long long> walls;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[0], &actions, nullptr, argv, environ) != 0) return std::perror(argv[0]), 1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    walls.push_back(MicrosSince(start));
  }
  ::posix_spawn_file_actions_destroy(&actions);
  std::sort(walls.begin(), walls.end());
  std::printf("%lld %lld\n", walls[walls.size() / 2], walls.front());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::string(argv[1]) == "--repeat" && std::atoi(argv[2]) > 0) {
    return MedianOfRuns(std::atoi(argv[2]), argv + 3);
  }
  if (argc >= 3 && argv[1][0] != '-') return MeasureOnce(argv[1], argv + 2);
  std::fputs("usage: measure RESULT_FILE PROGRAM [ARG...] | measure --repeat N PROGRAM [ARG...]\n", stderr);
  return 2;
}
