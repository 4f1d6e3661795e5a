#include "adapters/pipeline/cycles.hpp"
#include "cli/commands.hpp"
#include "cli/run_connection.hpp"
#include "cli/run_status.hpp"
#include "core/services/keelcert.hpp"
#include "util/logger.hpp"
#include "util/scope_exit.hpp"

namespace cli {
namespace {

util::Status CertificateRun(RunConnection& run, std::shared_ptr<core::services::RunStatusRecorder> status) {
  if (auto connected = Connect(run); !connected) return connected;
  util::ScopeExit disconnect([&run] { run.Connection->Disconnect(); });

  auto cycles = adapters::pipeline::NewCertificateLifecycleFactory(run.Vendor, run.Panel);
  if (auto done =
          core::services::NewKeelCertService(run.Vendor, run.Panel, run.Inter, cycles, std::cout, {}, std::move(status))
              ->RunKeelCert();
      !done) {
    return done;
  }
  util::log::Debug("Cron job completed successfully.");
  return {};
}

// One certificate run over every domain the provider knows; what the hourly job calls. Only
// the run that holds the lock tells the status file, so a second run never hides the first.
util::Status RunCron(const Options& options) {
  auto run = OpenStorage(options, RunLock::Hold);
  if (!run) return std::unexpected(run.error());
  auto status = BeginRunStatus(run->Store->FilePath());
  auto result = CertificateRun(*run, status);
  FinishRunStatus(*status, result);
  return result;
}

}  // namespace

std::unique_ptr<Command> NewCronCommand(Options& options) {
  return std::make_unique<Command>("cron", "Manage cron jobs", "Set up and manage cron jobs for the manager.",
                                   [&options] { return RunCron(options); });
}

}  // namespace cli
