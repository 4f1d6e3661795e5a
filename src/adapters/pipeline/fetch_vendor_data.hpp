#pragma once

#include <memory>

#include "core/ports/lifecycle.hpp"
#include "core/ports/vendor.hpp"

namespace adapters::pipeline {

// Fills in what the provider knows of the domain's certificate, when not known yet.
class FetchVendorDataStep : public core::ports::CertificateLifecycleStep {
 public:
  explicit FetchVendorDataStep(std::shared_ptr<core::ports::Vendor> vendor);

  util::Status Execute(core::models::TheCertificate& certificate) override;
  bool ShouldExecute(const core::models::TheCertificate& certificate) override;

 private:
  std::shared_ptr<core::ports::Vendor> vendor;
};

}  // namespace adapters::pipeline
