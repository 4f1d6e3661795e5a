#pragma once

#include <memory>

#include "core/models/diagnosis.hpp"
#include "core/ports/doctor_probes.hpp"

namespace core::services {

// Walks the chain a certificate needs, from the credential file to the served certificate,
// without changing anything on the panel or at the provider. A check whose premise failed
// is left out rather than reported as a second, misleading failure.
class DoctorService {
 public:
  explicit DoctorService(std::shared_ptr<ports::DoctorProbes> probes) : probes_(std::move(probes)) {}

  models::Diagnosis Run();

 private:
  std::shared_ptr<ports::DoctorProbes> probes_;
};

}  // namespace core::services
