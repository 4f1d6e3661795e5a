#include "cli/run_connection.hpp"

#include "adapters/control_panel/registry.hpp"
#include "adapters/interactive/factory.hpp"
#include "adapters/storage/file_storage.hpp"
#include "adapters/vendors/factory.hpp"

namespace cli {

util::Result<RunConnection> ConnectFromStorage(const Options& options) {
  RunConnection run;
  run.inter = adapters::interactive::DefaultFactory->New();
  const auto fail = [&run](const char* message, const util::Err& err) {
    run.inter->WriteError(message);
    return std::unexpected(err);
  };
  auto store = adapters::storage::NewFileStorage(options.configPath);
  if (!store) return fail("Could not create storage", store.error());
  auto panel = adapters::control_panel::DetectControlPanel();
  if (!panel) return fail("Could not detect control panel", panel.error());
  auto url = (*store)->GetVendorUrl();
  if (!url) return fail("Could not get vendor url", url.error());
  auto vendor = adapters::vendors::MakeVendor(*url);
  if (!vendor) return fail("Could not create vendor", vendor.error());

  run.panel = *panel;
  run.vendor = *vendor;
  run.connection = core::services::NewConnectionService(*store, run.panel, run.vendor, run.inter);
  if (auto connected = run.connection->Connect(); !connected) return std::unexpected(connected.error());
  return run;
}

}  // namespace cli
