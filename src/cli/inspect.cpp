#include "cli/commands.hpp"

namespace cli {

std::unique_ptr<Command> NewInspectCommand(Options& /*options*/) {
  auto command = std::make_unique<Command>("inspect-panel", "inspect current environment",
                                           "",
                                           [] { return util::Fail("not implemented"); });
  return command;
}

}  // namespace cli
