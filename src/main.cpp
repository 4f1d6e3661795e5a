#include <iostream>
#include <string>
#include <vector>

#include "app/error_output.hpp"
#include "app/startup.hpp"
#include "cli/root.hpp"
#include "core/models/run_log.hpp"
#include "net/http_session.hpp"
#include "util/logger.hpp"
#include "util/stop_signal.hpp"
#include "util/terminal.hpp"

int main(int argc, char** argv) {
  util::CatchStopSignals();
  app::RunStartup();
  // The command's HTTP clients share connections, TLS sessions and the trust store.
  const net::HttpRun http_run;

  const std::vector<std::string> args(argv + 1, argv + argc);
  if (auto result = cli::Execute(args, std::cout, std::cerr); !result) {
    util::log::Error(std::string(core::models::run_log::kCommandFailed) + result.error().text());
    std::cout << app::FormatFailure(result.error(), util::IsInteractiveTerminal());
  }
  if (const auto signal = util::StopSignal()) {
    util::log::Warning("Run ended: " + util::Interrupted(*signal).text());
    std::cout.flush();
    util::EndByStopSignal();
  }
  // A failed command is reported above and still ends the process normally.
  return 0;
}
