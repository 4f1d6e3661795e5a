// panel-sim: a local stand-in for the hosting panel, for tests. Run under the name "uapi" or
// "cpapi2" it is that command-line tool; "panel-sim serve" serves the HTTPS interface.

#include <iostream>
#include <string>
#include <vector>

#include "panel_sim/modes.hpp"

int main(int argc, char** argv) {
  std::string name = argc > 0 ? argv[0] : "";
  if (const auto slash = name.rfind('/'); slash != std::string::npos) name = name.substr(slash + 1);
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (name == "uapi") return panel_sim::RunTool(3, args);
  if (name == "cpapi2") return panel_sim::RunTool(2, args);
  if (!args.empty() && args.front() == "serve") return panel_sim::RunServer({args.begin() + 1, args.end()});
  std::cerr << "usage: panel-sim serve --state DIR [--listen HOST:PORT] [--cert FILE --key FILE]\n"
               "                       [--install-hook PROGRAM] [--ready-file FILE]\n"
               "       run as uapi or cpapi2 (through a link of that name): the command-line tools\n";
  return 2;
}
