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
  std::shared_ptr<core::ports::ControlPanel> Panel;
  std::shared_ptr<core::ports::Vendor> Vendor;
  std::unique_ptr<core::services::ConnectionService> Connection;
};

enum class RunLock { None, Hold };

// Builds everything from the stored provider URL and connects, first taking the run lock when
// asked to. A failure has already been written to the console; the collaborator's error
// comes back unchanged.
util::Result<RunConnection> ConnectFromStorage(const Options& options, RunLock run_lock = RunLock::None);

// Takes the lock that lets one certificate run at a time work with these credentials. When
// another run holds it, this one must end at once, having changed nothing: the console has
// been told and the error carries a stable code.
util::Result<util::FileLock> HoldRunLock(const adapters::storage::FileStorage& store, core::ports::Interactive& inter);

}  // namespace cli
