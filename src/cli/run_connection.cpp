#include "cli/run_connection.hpp"

#include "adapters/control_panel/registry.hpp"
#include "adapters/interactive/console.hpp"
#include "adapters/storage/file_storage.hpp"
#include "adapters/vendors/vendor.hpp"
#include "core/models/error.hpp"

namespace cli {
namespace {

constexpr mode_t kRunLockMode = 0600;

}  // namespace

util::Result<util::FileLock> HoldRunLock(const adapters::storage::FileStorage& store, core::ports::Interactive& inter) {
  const std::string path = store.RunLockPath();
  auto lock = util::GlobalFs().TryLock(path, kRunLockMode);
  if (!lock) {
    inter.WriteError("Could not lock the certificate run");
    return util::FailWrap("failed to lock the certificate run: ", lock.error());
  }
  if (!*lock) {
    inter.WriteError("Another certificate run is already in progress; nothing was changed");
    return std::unexpected(
        core::models::NewError("another certificate run holds " + path, core::models::codes::kRunInProgress));
  }
  return std::move(**lock);
}

util::Result<RunConnection> OpenStorage(const Options& options, RunLock run_lock) {
  RunConnection run;
  run.Inter = adapters::interactive::DefaultFactory->New();
  auto store = adapters::storage::NewFileStorage(options.configPath);
  if (!store) {
    run.Inter->WriteError("Could not create storage");
    return std::unexpected(store.error());
  }
  run.Store = *store;
  if (run_lock == RunLock::Hold) {
    auto lock = HoldRunLock(*run.Store, *run.Inter);
    if (!lock) return std::unexpected(lock.error());
    run.Lock.emplace(std::move(*lock));
  }
  return run;
}

util::Status Connect(RunConnection& run) {
  const auto fail = [&run](const char* message, const util::Err& err) {
    run.Inter->WriteError(message);
    return std::unexpected(err);
  };
  auto panel = adapters::control_panel::DetectControlPanel();
  if (!panel) return fail("Could not detect control panel", panel.error());
  auto url = run.Store->GetVendorUrl();
  if (!url) return fail("Could not get vendor url", url.error());
  auto vendor = adapters::vendors::MakeVendor(*url);
  if (!vendor) return fail("Could not create vendor", vendor.error());

  run.Panel = *panel;
  run.Vendor = *vendor;
  run.Connection = core::services::NewConnectionService(run.Store, run.Panel, run.Vendor, run.Inter);
  return run.Connection->Connect();
}

util::Result<RunConnection> ConnectFromStorage(const Options& options) {
  auto run = OpenStorage(options, RunLock::None);
  if (!run) return run;
  if (auto connected = Connect(*run); !connected) return std::unexpected(connected.error());
  return run;
}

}  // namespace cli
