#include "adapters/pipeline/pipeline.hpp"

#include <utility>

namespace adapters::pipeline {

CertificateLifeCycle::CertificateLifeCycle(std::vector<StepRef> steps) : steps(std::move(steps)) {}

util::Status CertificateLifeCycle::Execute(core::models::TheCertificate& certificate) {
  for (const auto& step : steps) {
    if (!step->ShouldExecute(certificate)) continue;
    if (auto done = step->Execute(certificate); !done) return done;
  }
  return {};
}

std::unique_ptr<CertificateLifeCycle> NewCertificateLifeCycle(std::vector<StepRef> steps) {
  return std::make_unique<CertificateLifeCycle>(std::move(steps));
}

}  // namespace adapters::pipeline
