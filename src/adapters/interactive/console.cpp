#include "adapters/interactive/console.hpp"

#include "adapters/interactive/cli_interactive.hpp"
#include "adapters/interactive/null.hpp"
#include "util/terminal.hpp"

namespace adapters::interactive {

std::shared_ptr<core::ports::Interactive> NoInteractive;
std::unique_ptr<const Factory> DefaultFactory;

std::shared_ptr<core::ports::Interactive> Factory::New() const {
  if (util::IsInteractiveTerminal()) return std::make_shared<CLIInteractive>();
  return NoInteractive;
}

void InitInteractive() {
  NoInteractive = std::make_shared<Null>();
  DefaultFactory = std::make_unique<const Factory>();
}

}  // namespace adapters::interactive
