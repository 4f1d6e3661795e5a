// panel-sim: a local stand-in for the hosting panel, for tests. Run under the name "uapi" or
// "cpapi2" it is that command-line tool; "panel-sim serve" serves the HTTPS interface.

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "panel_sim/modes.hpp"

namespace {

// With PANEL_SIM_TIMES naming a file, each tool run appends "<wall µs> <cpu µs>" there: how long
// it served the call from main on, and its own CPU time including loading.
int Timed(int version, const std::vector<std::string>& args) {
  const auto start = std::chrono::steady_clock::now();
  const int status = panel_sim::RunTool(version, args);
  const char* file = std::getenv("PANEL_SIM_TIMES");
  if (file == nullptr || *file == '\0') return status;
  std::cout.flush();
  const auto wall = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const long long cpu =
      (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL + usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
  const std::string line = std::to_string(wall.count()) + " " + std::to_string(cpu) + "\n";
  if (const int fd = ::open(file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666); fd >= 0) {
    (void)!::write(fd, line.data(), line.size());
    ::close(fd);
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  std::string name = argc > 0 ? argv[0] : "";
  if (const auto slash = name.rfind('/'); slash != std::string::npos) name = name.substr(slash + 1);
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (name == "uapi") return Timed(3, args);
  if (name == "cpapi2") return Timed(2, args);
  if (!args.empty() && args.front() == "serve") return panel_sim::RunServer({args.begin() + 1, args.end()});
  std::cerr << "usage: panel-sim serve --state DIR [--listen HOST:PORT] [--cert FILE --key FILE]\n"
               "                       [--install-hook PROGRAM] [--ready-file FILE] [--stats-file FILE]\n"
               "       run as uapi or cpapi2 (through a link of that name): the command-line tools\n";
  return 2;
}
