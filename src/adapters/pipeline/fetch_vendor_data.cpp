#include "adapters/pipeline/fetch_vendor_data.hpp"

#include <utility>

namespace adapters::pipeline {

FetchVendorDataStep::FetchVendorDataStep(std::shared_ptr<core::ports::Vendor> vendor) : vendor(std::move(vendor)) {}

bool FetchVendorDataStep::ShouldExecute(const core::models::TheCertificate& certificate) {
  return certificate.VendorCertificateInfo == nullptr;
}

util::Status FetchVendorDataStep::Execute(core::models::TheCertificate& certificate) {
  auto info = vendor->CheckCertificateStatus(certificate.Domain);
  if (!info) return std::unexpected(info.error());
  certificate.VendorCertificateInfo = std::move(*info);
  return {};
}

}  // namespace adapters::pipeline
