#include "adapters/interactive/console.hpp"
#include "adapters/status/status_file.hpp"
#include "adapters/storage/file_storage.hpp"
#include "cli/commands.hpp"
#include "core/services/run_status.hpp"
#include "util/scope_exit.hpp"

namespace cli {
namespace {

// Shows whether the agent is registered, never the credentials themselves, and how the last
// certificate run ended.
util::Status RunInfo(const Options& options) {
  auto inter = adapters::interactive::DefaultFactory->New();
  auto store = adapters::storage::NewFileStorage(options.configPath);
  if (!store) {
    inter->WriteError("Could not create storage");
    return std::unexpected(store.error());
  }
  core::ports::Storage& storage = **store;
  if (auto opened = storage.Open(); !opened) {
    inter->WriteError("Could not open storage");
    return opened;
  }
  util::ScopeExit close([&storage] { (void)storage.Close(); });

  auto url = storage.GetVendorUrl();
  if (!url) {
    inter->WriteError("Could not get vendor URL");
    return std::unexpected(url.error());
  }
  inter->WriteMessage("Vendor URL: " + *url);
  if (auto panel = storage.GetControlPanelCredentials(); !panel) {
    inter->WriteError("Could not get control panel credentials");
    return std::unexpected(panel.error());
  }
  inter->WriteMessage("Control panel credentials found");
  if (auto vendor = storage.GetVendorCredentials(); !vendor) {
    inter->WriteError("Could not get vendor credentials");
    return std::unexpected(vendor.error());
  }
  inter->WriteMessage("Vendor credentials found");
  inter->WriteMessage("Manager is ready");
  const adapters::status::StatusFile status(adapters::status::StatusFileBeside((*store)->FilePath()));
  inter->WriteMessage(core::services::SummarizeLastRun(status.Read()));
  return {};
}

}  // namespace

std::unique_ptr<Command> NewInfoCommand(Options& options) {
  return std::make_unique<Command>("info", "Info about the manager", "Displays information about the manager.",
                                   [&options] { return RunInfo(options); });
}

}  // namespace cli
