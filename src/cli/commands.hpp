#pragma once

// One constructor per subcommand; each declares its own flags on the command it returns.

#include <memory>

#include "cli/command.hpp"
#include "cli/options.hpp"

namespace cli {

std::unique_ptr<Command> NewCronCommand(Options& options);
std::unique_ptr<Command> NewDoctorCommand(Options& options);
std::unique_ptr<Command> NewInfoCommand(Options& options);
std::unique_ptr<Command> NewInspectPanelCommand(Options& options);
std::unique_ptr<Command> NewRegisterCommand(Options& options);
std::unique_ptr<Command> NewReportCommand(Options& options);
std::unique_ptr<Command> NewUninstallCommand(Options& options);

}  // namespace cli
