#pragma once

// The assembly shared by the commands that run the certificate cycle: console, credential
// storage, control panel, provider, and a connection over all of them.

#include <memory>

#include "cli/options.hpp"
#include "core/ports/control_panel.hpp"
#include "core/ports/interactive.hpp"
#include "core/ports/vendor.hpp"
#include "core/services/connection.hpp"

namespace cli {

struct RunConnection {
  std::shared_ptr<core::ports::Interactive> inter;
  std::shared_ptr<core::ports::ControlPanel> panel;
  std::shared_ptr<core::ports::Vendor> vendor;
  std::unique_ptr<core::services::ConnectionService> connection;
};

// Builds everything from the stored provider URL and connects. A failure has already been
// written to the console; the collaborator's error comes back unchanged.
util::Result<RunConnection> ConnectFromStorage(const Options& options);

}  // namespace cli
