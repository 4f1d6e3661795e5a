#include "adapters/control_panel/registry.hpp"
#include "adapters/interactive/console.hpp"
#include "adapters/pipeline/cycles.hpp"
#include "adapters/storage/file_storage.hpp"
#include "adapters/vendors/vendor.hpp"
#include "cli/commands.hpp"
#include "cli/run_connection.hpp"
#include "cli/run_status.hpp"
#include "core/services/bootstrap_manager.hpp"
#include "core/services/connection.hpp"
#include "core/services/keelcert.hpp"
#include "util/logger.hpp"
#include "util/scope_exit.hpp"

namespace cli {
namespace {

// Everything after the run lock: registration with both sides, one certificate run, then the
// hourly job, installed only after that run succeeded.
util::Status RegisterAndRun(const Options& options, const std::shared_ptr<core::ports::Interactive>& inter,
                            const std::shared_ptr<adapters::storage::FileStorage>& store,
                            const std::shared_ptr<core::ports::Vendor>& vend,
                            std::shared_ptr<core::services::RunStatusRecorder> status) {
  auto cp = adapters::control_panel::DetectControlPanel();
  if (!cp) return std::unexpected(cp.error());

  auto bootstrapManager = core::services::NewBootstrapManager(store, inter, *cp, vend);
  if (auto done = bootstrapManager->Bootstrap(options.token, options.url, options.panelCred); !done) return done;

  auto connService = core::services::NewConnectionService(store, *cp, vend, inter);
  if (auto connected = connService->Connect(); !connected) return connected;
  util::ScopeExit disconnect([&connService] { connService->Disconnect(); });

  auto cycles = adapters::pipeline::NewCertificateLifecycleFactory(vend, *cp);
  if (auto done =
          core::services::NewKeelCertService(vend, *cp, inter, cycles, std::cout, {}, std::move(status))->RunKeelCert();
      !done) {
    return done;
  }
  if (auto done = bootstrapManager->SetupCron(); !done) return done;
  util::log::Debug("Register command completed successfully.");
  return {};
}

util::Status RunRegister(const Options& options) {
  auto inter = adapters::interactive::DefaultFactory->New();
  // First, so that a provider URL that would carry the token in clear is refused before
  // anything is contacted or stored.
  auto vend = adapters::vendors::MakeVendor(options.url);
  if (!vend) return std::unexpected(vend.error());
  // An empty credential file holds nothing to keep: registration starts over it.
  auto store = adapters::storage::NewFileStorage(options.configPath, config::GlobalStore(),
                                                 adapters::storage::EmptyFile::StartsAfresh);
  if (!store) return std::unexpected(store.error());
  // Registration ends in a certificate run, so it waits for no other run and is waited for.
  auto lock = HoldRunLock(**store, *inter);
  if (!lock) return std::unexpected(lock.error());
  auto status = BeginRunStatus((*store)->FilePath());
  auto result = RegisterAndRun(options, inter, *store, *vend, status);
  FinishRunStatus(*status, result);
  return result;
}

}  // namespace

std::unique_ptr<Command> NewRegisterCommand(Options& options) {
  auto command = std::make_unique<Command>("register", "Register with a provided token",
                                           "Registers the keelcert-agent instance using the provided JWT token.",
                                           [&options] { return RunRegister(options); });
  command->TextFlag(&options.token, "token", 't', "", "JWT token for registration", /*required=*/true);
  command->TextFlag(&options.url, "url", 'u', KEELCERT_PROVIDER_URL, "Vendor URL", /*required=*/true);
  command->TextFlag(&options.panelCred, "panel-cred", 'p', "", "Control panel credential");
  return command;
}

}  // namespace cli
