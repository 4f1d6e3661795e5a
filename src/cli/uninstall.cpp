#include "cli/commands.hpp"

namespace cli {

std::unique_ptr<Command> NewUninstallCommand(Options& options) {
  auto command = std::make_unique<Command>("uninstall", "[DANGER ZONE]: Uninstall the manager",
                                           "[DANGER ZONE]: Uninstalls the certificate manager ann all its components.",
                                           [] { return util::Fail("not implemented"); });
  command->SwitchFlag(&options.forceUninstall, "force", 'f', false, "Force uninstall without confirmation");
  return command;
}

}  // namespace cli
