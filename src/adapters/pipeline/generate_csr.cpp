#include "adapters/pipeline/generate_csr.hpp"

#include <utility>

namespace adapters::pipeline {

GenerateCertificateRequestStep::GenerateCertificateRequestStep(
    std::shared_ptr<core::ports::ControlPanel> panel, std::shared_ptr<core::ports::Vendor> vendor,
    std::shared_ptr<const core::models::CertificateSigningRequestProperties> csrFields)
    : panel(std::move(panel)), vendor(std::move(vendor)), csrFields(std::move(csrFields)) {}

bool GenerateCertificateRequestStep::ShouldExecute(const core::models::TheCertificate& certificate) {
  return certificate.VendorCertificateInfo != nullptr &&
         certificate.VendorCertificateInfo->State == core::models::kStateAwaitingCsr;
}

util::Status GenerateCertificateRequestStep::Execute(core::models::TheCertificate& certificate) {
  auto csr = panel->CreateSingleDomainCSR(certificate.Domain, csrFields);
  if (!csr) return std::unexpected(csr.error());
  auto info = vendor->RequestCertificate(certificate.VendorCertificateInfo->Id, *csr);
  if (!info) return std::unexpected(info.error());
  certificate.VendorCertificateInfo = std::move(*info);
  return {};
}

}  // namespace adapters::pipeline
