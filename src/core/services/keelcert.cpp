#include "core/services/keelcert.hpp"

#include <ostream>
#include <utility>

#include "core/models/format.hpp"
#include "core/services/handshake.hpp"
#include "util/logger.hpp"

namespace core::services {

KeelCertService::KeelCertService(std::shared_ptr<ports::Vendor> vendor,
                                 std::shared_ptr<ports::ControlPanel> controlPanel,
                                 std::shared_ptr<ports::Interactive> interactive,
                                 std::shared_ptr<ports::CertificateLifecycleFactory> cycles, std::ostream& out)
    : vendor(std::move(vendor)),
      controlPanel(std::move(controlPanel)),
      interactive(std::move(interactive)),
      cycles(std::move(cycles)),
      out(out) {}

util::Result<std::vector<models::TheCertificate>> KeelCertService::getCertificates() {
  auto certificates = NewHandshakeService(vendor, controlPanel)->Handshake();
  if (!certificates) (void)interactive->WriteError("Could not handshake with vendor and control panel");
  return certificates;
}

void KeelCertService::reportCycleError(const models::TheCertificate& certificate, const util::Err& err) {
  (void)interactive->WriteError("Error processing certificate for " + certificate.Domain + ": " + err.text());
}

util::Status KeelCertService::RunKeelCert() {
  util::log::Info("Starting KeelCert process...");
  auto certificates = getCertificates();
  if (!certificates) return std::unexpected(certificates.error());

  for (const auto& certificate : *certificates) {
    // The cycle works on a copy; the handshake's list stays as it was.
    models::TheCertificate working = certificate;
    util::log::Debug("Processing certificate for domain: " + working.Domain + " " + models::FormatRecord(working));
    if (auto done = cycles->Create()->Execute(working); !done) {
      reportCycleError(working, done.error());
      return done;
    }
  }
  util::log::Info("KeelCert process completed successfully.");
  return {};
}

util::Status KeelCertService::Report(ports::CertificatePresenter& presenter) {
  auto certificates = getCertificates();
  if (!certificates) return std::unexpected(certificates.error());

  // The report cycle fills in the records of the list itself, which are then printed.
  for (auto& certificate : *certificates) {
    if (auto done = cycles->CreateReportCycle()->Execute(certificate); !done) {
      reportCycleError(certificate, done.error());
      return done;
    }
  }
  auto presentation = presenter.Present(*certificates);
  if (!presentation) {
    (void)interactive->WriteError("Could not present certificate: " + presentation.error().text());
    return std::unexpected(presentation.error());
  }
  out << *presentation << '\n' << std::flush;
  return {};
}

std::unique_ptr<KeelCertService> NewKeelCertService(std::shared_ptr<ports::Vendor> vendor,
                                                    std::shared_ptr<ports::ControlPanel> controlPanel,
                                                    std::shared_ptr<ports::Interactive> inter,
                                                    std::shared_ptr<ports::CertificateLifecycleFactory> cycles,
                                                    std::ostream& out) {
  return std::make_unique<KeelCertService>(std::move(vendor), std::move(controlPanel), std::move(inter),
                                           std::move(cycles), out);
}

}  // namespace core::services
