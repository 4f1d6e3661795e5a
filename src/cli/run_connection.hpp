#pragma once

// The assembly shared by the commands that run the certificate cycle: console, credential
// storage, control panel, provider, and a connection over all of them.

#include <memory>
#include <optional>

#include "adapters/storage/file_storage.hpp"
#include "cli/options.hpp"
#include "core/ports/control_panel.hpp"
#include "core/ports/interactive.hpp"
#include "core/ports/vendor.hpp"
#include "core/services/connection.hpp"
#include "util/fs.hpp"

namespace cli {

struct RunConnection {
  // Held for the whole run by the commands that change things.
  std::optional<util::FileLock> Lock;
  std::shared_ptr<core::ports::Interactive> Inter;
  std::shared_ptr<adapters::storage::FileStorage> Store;
  std::shared_ptr<core::ports::ControlPanel> Panel;
  std::shared_ptr<core::ports::Vendor> Vendor;
  std::unique_ptr<core::services::ConnectionService> Connection;
};

enum class RunLock { None, Hold };

// Builds everything from the stored provider URL and connects, without the run lock. A failure
// has already been written to the console; the collaborator's error comes back unchanged.
util::Result<RunConnection> ConnectFromStorage(const Options& options);
// The same in two halves, for a run that must act between them: the console, the storage and
// the run lock when asked for, then the panel, the provider and the connection.
util::Result<RunConnection> OpenStorage(const Options& options, RunLock run_lock);
util::Status Connect(RunConnection& run);

// Takes the lock that lets one certificate run at a time work with these credentials. When
// another run holds it, this one must end at once, having changed nothing: the console has
// been told and the error carries a stable code.
util::Result<util::FileLock> HoldRunLock(const adapters::storage::FileStorage& store, core::ports::Interactive& inter);

}  // namespace cli
