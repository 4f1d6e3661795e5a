#include "adapters/pipeline/cycles.hpp"

#include <utility>

#include "adapters/pipeline/activate.hpp"
#include "adapters/pipeline/debug_step.hpp"
#include "adapters/pipeline/fetch_panel_data.hpp"
#include "adapters/pipeline/fetch_vendor_data.hpp"
#include "adapters/pipeline/generate_csr.hpp"
#include "adapters/pipeline/install_certificate.hpp"
#include "adapters/pipeline/pipeline.hpp"

namespace adapters::pipeline {
namespace {

// Not configurable: the provider sets the real subject of the issued certificate.
std::shared_ptr<const core::models::CertificateSigningRequestProperties> RequestSubject() {
  return std::make_shared<const core::models::CertificateSigningRequestProperties>(
      core::models::CertificateSigningRequestProperties{.Country = "US",
                                                        .Locality = "San Francisco",
                                                        .Organization = "Some Fake Inc",
                                                        .StateOrProvince = "California"});
}

}  // namespace

CertificateLifecycleFactory::CertificateLifecycleFactory(std::shared_ptr<core::ports::Vendor> vendor,
                                                         std::shared_ptr<core::ports::ControlPanel> panel,
                                                         RedirectProbe probe)
    : vendor(std::move(vendor)), panel(std::move(panel)), probe_(std::move(probe)) {}

std::unique_ptr<core::ports::CertificateLifecycle> CertificateLifecycleFactory::Create() {
  using core::models::DomainAction;
  return NewCertificateLifeCycle({
      std::make_shared<FetchVendorDataStep>(vendor),
      std::make_shared<FetchControlPanelDataStep>(panel),
      {std::make_shared<GenerateCertificateRequestStep>(panel, vendor, RequestSubject()), DomainAction::Csr},
      {std::make_shared<SetupActivationCodes>(vendor, panel), DomainAction::Validation},
      DefaultDebugStep(),
      {std::make_shared<PoolAndInstallCertificate>(vendor, panel), DomainAction::Installed},
      DefaultDebugStep(),
      {std::make_shared<EnableHTTPSRedirect>(panel, probe_), DomainAction::Redirect},
      DefaultDebugStep(),
  });
}

std::unique_ptr<core::ports::CertificateLifecycle> CertificateLifecycleFactory::CreateReportCycle() {
  return NewCertificateLifeCycle({
      std::make_shared<FetchVendorDataStep>(vendor),
      std::make_shared<FetchControlPanelDataStep>(panel),
      DefaultDebugStep(),
  });
}

std::shared_ptr<CertificateLifecycleFactory> NewCertificateLifecycleFactory(
    std::shared_ptr<core::ports::Vendor> vendor, std::shared_ptr<core::ports::ControlPanel> panel,
    RedirectProbe probe) {
  return std::make_shared<CertificateLifecycleFactory>(std::move(vendor), std::move(panel), std::move(probe));
}

}  // namespace adapters::pipeline
