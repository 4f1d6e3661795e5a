#include "adapters/certificate_presenter/presenter.hpp"
#include "adapters/pipeline/cycles.hpp"
#include "cli/commands.hpp"
#include "cli/run_connection.hpp"
#include "core/services/keelcert.hpp"
#include "util/logger.hpp"
#include "util/scope_exit.hpp"

namespace cli {
namespace {

// Gathers every domain's data without changing anything and prints it as one JSON line.
util::Status RunReport(const Options& options) {
  auto run = ConnectFromStorage(options);
  if (!run) return std::unexpected(run.error());
  util::ScopeExit disconnect([&run] { run->Connection->Disconnect(); });

  auto cycles = adapters::pipeline::NewCertificateLifecycleFactory(run->Vendor, run->Panel);
  auto keelCert = core::services::NewKeelCertService(run->Vendor, run->Panel, run->Inter, cycles);
  auto presenter = adapters::certificate_presenter::Factory()->CreatePresenter(options.presenterName);
  if (auto done = keelCert->Report(*presenter); !done) return done;
  util::log::Debug("Cron job completed successfully.");
  return {};
}

}  // namespace

std::unique_ptr<Command> NewReportCommand(Options& options) {
  auto command =
      std::make_unique<Command>("report", "Manage report jobs", "Set up and manage report jobs for the manager.",
                                [&options] { return RunReport(options); });
  command->TextFlag(&options.presenterName, "presenterName", 'p', "json", "Select the presenterName for the report");
  return command;
}

}  // namespace cli
