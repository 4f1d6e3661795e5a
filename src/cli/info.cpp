#include "cli/commands.hpp"

namespace cli {

std::unique_ptr<Command> NewInfoCommand(Options& /*options*/) {
  auto command = std::make_unique<Command>("info", "Info about the manager",
                                           "Displays information about the manager.",
                                           [] { return util::Fail("not implemented"); });
  return command;
}

}  // namespace cli
