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
#include "util/fs.hpp"
#include "util/logger.hpp"
#include "util/terminal.hpp"

namespace app {

void SetUpLogger() {
  util::Logger& logger = util::GlobalLogger();
  if (util::DebugLogging()) logger.SetLevel(util::Level::Debug);
  if (!util::IsInteractiveTerminal()) {
    if (auto made = util::GlobalFs().MkdirAll(config::kLogDir, 0755); !made) {
      util::log::Error("Error creating log directory: " + made.error().text());
    }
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
