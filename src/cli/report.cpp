#include "cli/commands.hpp"

namespace cli {

std::unique_ptr<Command> NewReportCommand(Options& options) {
  auto command = std::make_unique<Command>("report", "Manage report jobs",
                                           "Set up and manage report jobs for the manager.",
                                           [] { return util::Fail("not implemented"); });
  command->TextFlag(&options.presenterName, "presenterName", 'p', "json", "Select the presenterName for the report");
  return command;
}

}  // namespace cli
