#include "cli/commands.hpp"

namespace cli {

std::unique_ptr<Command> NewCronCommand(Options& /*options*/) {
  auto command = std::make_unique<Command>("cron", "Manage cron jobs",
                                           "Set up and manage cron jobs for the manager.",
                                           [] { return util::Fail("not implemented"); });
  return command;
}

}  // namespace cli
