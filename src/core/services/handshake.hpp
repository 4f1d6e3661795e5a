#pragma once

#include <memory>
#include <vector>

#include "core/models/certificate.hpp"
#include "core/ports/control_panel.hpp"
#include "core/ports/vendor.hpp"
#include "util/err.hpp"

namespace core::services {

// Pairs the account's domains with the provider's certificate orders.
class HandshakeService {
 public:
  HandshakeService(std::shared_ptr<ports::Vendor> vendor, std::shared_ptr<ports::ControlPanel> panel);

  // One fresh working record per domain the provider knows, in the provider's order.
  util::Result<std::vector<models::TheCertificate>> Handshake();

 private:
  std::shared_ptr<ports::Vendor> vendor;
  std::shared_ptr<ports::ControlPanel> panel;
};

std::unique_ptr<HandshakeService> NewHandshakeService(std::shared_ptr<ports::Vendor> vendor,
                                                      std::shared_ptr<ports::ControlPanel> panel);

}  // namespace core::services
