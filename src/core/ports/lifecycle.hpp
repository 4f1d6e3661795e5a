#pragma once

#include <memory>
#include <vector>

#include "core/models/certificate.hpp"
#include "core/models/run_status.hpp"
#include "util/err.hpp"

namespace core::ports {

// One step of the per-domain pipeline.
class CertificateLifecycleStep {
 public:
  virtual ~CertificateLifecycleStep() = default;

  virtual util::Status Execute(models::TheCertificate& certificate) = 0;
  // Decides whether the step applies to this record and changes nothing; a step may look
  // outside the record to decide (the redirect step probes the domain over plain HTTP).
  virtual bool ShouldExecute(const models::TheCertificate& certificate) = 0;
};

// A runnable per-domain cycle of steps.
class CertificateLifecycle {
 public:
  virtual ~CertificateLifecycle() = default;

  virtual util::Status Execute(models::TheCertificate& certificate) = 0;
  // The steps that acted on the domain in the last Execute and succeeded, in order.
  virtual std::vector<models::DomainAction> Acted() const = 0;
};

// Builds fresh per-domain cycles; the services reach the pipeline only through it.
class CertificateLifecycleFactory {
 public:
  virtual ~CertificateLifecycleFactory() = default;

  // The full certificate cycle.
  virtual std::unique_ptr<CertificateLifecycle> Create() = 0;
  // Gathers provider and panel data only; changes nothing on either side.
  virtual std::unique_ptr<CertificateLifecycle> CreateReportCycle() = 0;
};

}  // namespace core::ports
