#pragma once

#include "core/models/certificate.hpp"
#include "util/err.hpp"

namespace core::ports {

// One step of the per-domain pipeline.
class CertificateLifecycleStep {
 public:
  virtual ~CertificateLifecycleStep() = default;

  virtual util::Status Execute(models::TheCertificate& certificate) = 0;
  // Decides from the record alone and changes nothing.
  virtual bool ShouldExecute(const models::TheCertificate& certificate) = 0;
};

// A runnable per-domain cycle of steps.
class CertificateLifecycle {
 public:
  virtual ~CertificateLifecycle() = default;

  virtual util::Status Execute(models::TheCertificate& certificate) = 0;
};

}  // namespace core::ports
