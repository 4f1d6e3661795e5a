/*
 * Opens the storage, reads both credentials and connects the control panel and then the vendor
 * with them. Each step needs the one before it, so Connect stops at the first failure, shows a
 * fixed message and returns the error that caused it. Disconnect walks the same chain backwards:
 * vendor, panel, storage.
 */
#include "core/services/connection.hpp"

#include <utility>

#include "util/logger.hpp"

namespace core::services {

ConnectionService::ConnectionService(std::shared_ptr<ports::Storage> store,
                                     std::shared_ptr<ports::ControlPanel> controlPanel,
                                     std::shared_ptr<ports::Vendor> vendor,
                                     std::shared_ptr<ports::Interactive> interactive)
    : store(std::move(store)),
      controlPanel(std::move(controlPanel)),
      vendor(std::move(vendor)),
      interactive(std::move(interactive)) {}

util::Status ConnectionService::Connect() {
  // Splits a failure in two: the person sees the short message, while the caller gets the
  // underlying error unchanged. The result of the write is dropped so that it cannot hide that
  // error.
  const auto fail = [this](const char* message, util::Err err) {
    (void)interactive->WriteError(message);
    return std::unexpected(std::move(err));
  };

  util::log::Debug("Opening storage...");
  if (auto opened = store->Open(); !opened) return fail("Could not open storage", opened.error());

  // Both credentials are read before either side is contacted.
  util::log::Debug("Retrieving credentials...");
  // Only a failed read stops here. A value that is read but empty goes on to Connect, and the
  // panel decides about it.
  auto panel_creds = store->GetControlPanelCredentials();
  if (!panel_creds) return fail("Could not get control panel credentials", panel_creds.error());
  auto vendor_creds = store->GetVendorCredentials();
  if (!vendor_creds) return fail("Could not get vendor credentials", vendor_creds.error());

  util::log::Debug("Connecting to control panel...");
  if (auto connected = controlPanel->Connect(*panel_creds); !connected) {
    return fail("Could not connect to control panel", connected.error());
  }
  util::log::Debug("Connecting to vendor...");
  if (auto connected = vendor->Connect(*vendor_creds); !connected) {
    return fail("Could not connect to vendor", connected.error());
  }
  util::log::Debug("Connections established successfully.");
  return {};
}

// Results are dropped on purpose: a side that fails to disconnect must not keep the other from
// being disconnected or the storage from being closed.
void ConnectionService::Disconnect() {
  util::log::Debug("Disconnecting from vendor...");
  (void)vendor->Disconnect();
  util::log::Debug("Disconnecting from control panel...");
  (void)controlPanel->Disconnect();
  util::log::Debug("Closing storage...");
  (void)store->Close();
  util::log::Debug("All connections closed.");
}

std::unique_ptr<ConnectionService> NewConnectionService(std::shared_ptr<ports::Storage> store,
                                                        std::shared_ptr<ports::ControlPanel> controlPanel,
                                                        std::shared_ptr<ports::Vendor> vendor,
                                                        std::shared_ptr<ports::Interactive> inter) {
  return std::make_unique<ConnectionService>(std::move(store), std::move(controlPanel), std::move(vendor),
                                             std::move(inter));
}

}  // namespace core::services
