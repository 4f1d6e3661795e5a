#pragma once

#include <iostream>
#include <memory>
#include <vector>

#include "core/models/certificate.hpp"
#include "core/ports/control_panel.hpp"
#include "core/ports/interactive.hpp"
#include "core/ports/lifecycle.hpp"
#include "core/ports/presenter.hpp"
#include "core/ports/vendor.hpp"
#include "util/err.hpp"

namespace core::services {

// The main loop: every domain the provider knows, one after another, through a fresh cycle.
// Expects the connection to be made already.
class KeelCertService {
 public:
  // `cycles` builds the per-domain cycles over the same vendor and panel; the report is
  // printed on `out`.
  KeelCertService(std::shared_ptr<ports::Vendor> vendor, std::shared_ptr<ports::ControlPanel> controlPanel,
                  std::shared_ptr<ports::Interactive> interactive,
                  std::shared_ptr<ports::CertificateLifecycleFactory> cycles, std::ostream& out);

  // The certificate run; stops at the first domain whose cycle fails.
  util::Status RunKeelCert();
  // Gathers the data of every domain without changing anything and prints one rendering.
  util::Status Report(ports::CertificatePresenter& presenter);

 private:
  util::Result<std::vector<models::TheCertificate>> getCertificates();
  void reportCycleError(const models::TheCertificate& certificate, const util::Err& err);

  std::shared_ptr<ports::Vendor> vendor;
  std::shared_ptr<ports::ControlPanel> controlPanel;
  std::shared_ptr<ports::Interactive> interactive;
  std::shared_ptr<ports::CertificateLifecycleFactory> cycles;
  std::ostream& out;
};

std::unique_ptr<KeelCertService> NewKeelCertService(std::shared_ptr<ports::Vendor> vendor,
                                                    std::shared_ptr<ports::ControlPanel> controlPanel,
                                                    std::shared_ptr<ports::Interactive> inter,
                                                    std::shared_ptr<ports::CertificateLifecycleFactory> cycles,
                                                    std::ostream& out = std::cout);

}  // namespace core::services
