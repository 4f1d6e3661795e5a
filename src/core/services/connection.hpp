/*
 * Declares the service that brackets a run: Connect before any work with the panel or the vendor,
 * Disconnect after it. The service shares its ports with its callers, so they use the same
 * connected panel and vendor objects and need no handle from here.
 */
#pragma once

#include <memory>

#include "core/ports/control_panel.hpp"
#include "core/ports/interactive.hpp"
#include "core/ports/storage.hpp"
#include "core/ports/vendor.hpp"
#include "util/err.hpp"

namespace core::services {

// Opens the storage and connects both sides with the stored credentials; Disconnect undoes
// it. Call Disconnect only after a successful Connect.
class ConnectionService {
 public:
  ConnectionService(std::shared_ptr<ports::Storage> store, std::shared_ptr<ports::ControlPanel> controlPanel,
                    std::shared_ptr<ports::Vendor> vendor, std::shared_ptr<ports::Interactive> interactive);

  // Returns the error of the first step that failed, after writing a message for it to the
  // console.
  util::Status Connect();
  void Disconnect();

 private:
  std::shared_ptr<ports::Storage> store;
  std::shared_ptr<ports::ControlPanel> controlPanel;
  std::shared_ptr<ports::Vendor> vendor;
  std::shared_ptr<ports::Interactive> interactive;
};

std::unique_ptr<ConnectionService> NewConnectionService(std::shared_ptr<ports::Storage> store,
                                                        std::shared_ptr<ports::ControlPanel> controlPanel,
                                                        std::shared_ptr<ports::Vendor> vendor,
                                                        std::shared_ptr<ports::Interactive> inter);

}  // namespace core::services
