#include "app/startup.hpp"

#include "adapters/certificate_presenter/presenter.hpp"
#include "adapters/control_panel/cpanel/init.hpp"
#include "adapters/control_panel/registry.hpp"
#include "adapters/cron/crontab_manager.hpp"
#include "adapters/interactive/console.hpp"
#include "adapters/pipeline/debug_step.hpp"
#include "cli/root.hpp"
#include "config/bootstrap.hpp"
#include "config/log_file.hpp"
#include "util/debug.hpp"
#include "util/logger.hpp"
#include "util/terminal.hpp"

namespace app {

void SetUpLogger() {
  util::Logger& logger = util::GlobalLogger();
  if (util::DebugLogging()) logger.SetLevel(util::Level::Debug);
  // The log's folders are made by the log itself, which never follows a link to them.
  if (!util::IsInteractiveTerminal()) {
    logger.DiscardOutput();
    logger.AddFileHook(config::kLogFile);
  }
  logger.SetLevel(util::Level::Debug);
}

void InitAdapterInstances() {
  adapters::control_panel::InitRegistry();
  adapters::control_panel::cpanel::InitCPanel();
  adapters::interactive::InitInteractive();
  adapters::certificate_presenter::InitFactory();
  adapters::pipeline::InitDefaultDebugStep();
  adapters::cron::InitSystemCronTab();
}

void RunStartup() {
  util::InitDebugSwitches();
  InitAdapterInstances();
  cli::InitCommandTree();
  config::Bootstrap();
  SetUpLogger();
}

}  // namespace app
