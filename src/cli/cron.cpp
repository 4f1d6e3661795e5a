#include "adapters/pipeline/cycles.hpp"
#include "cli/commands.hpp"
#include "cli/run_connection.hpp"
#include "core/services/keelcert.hpp"
#include "util/logger.hpp"
#include "util/scope_exit.hpp"

namespace cli {
namespace {

// One certificate run over every domain the provider knows; what the hourly job calls.
util::Status RunCron(const Options& options) {
  auto run = ConnectFromStorage(options, RunLock::Hold);
  if (!run) return std::unexpected(run.error());
  util::ScopeExit disconnect([&run] { run->Connection->Disconnect(); });

  auto cycles = adapters::pipeline::NewCertificateLifecycleFactory(run->Vendor, run->Panel);
  if (auto done = core::services::NewKeelCertService(run->Vendor, run->Panel, run->Inter, cycles)->RunKeelCert();
      !done) {
    return done;
  }
  util::log::Debug("Cron job completed successfully.");
  return {};
}

}  // namespace

std::unique_ptr<Command> NewCronCommand(Options& options) {
  return std::make_unique<Command>("cron", "Manage cron jobs", "Set up and manage cron jobs for the manager.",
                                   [&options] { return RunCron(options); });
}

}  // namespace cli
