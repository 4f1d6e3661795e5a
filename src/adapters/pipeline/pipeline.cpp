#include "adapters/pipeline/pipeline.hpp"

#include <utility>

namespace adapters::pipeline {

CertificateLifeCycle::CertificateLifeCycle(std::vector<Slot> steps) : steps(std::move(steps)) {}

util::Status CertificateLifeCycle::Execute(core::models::TheCertificate& certificate) {
  acted_.clear();
  for (const auto& [step, acts] : steps) {
    if (!step->ShouldExecute(certificate)) continue;
    if (auto done = step->Execute(certificate); !done) return done;
    if (acts != core::models::DomainAction::None) acted_.push_back(acts);
  }
  return {};
}

std::unique_ptr<CertificateLifeCycle> NewCertificateLifeCycle(std::vector<Slot> steps) {
  return std::make_unique<CertificateLifeCycle>(std::move(steps));
}

}  // namespace adapters::pipeline
