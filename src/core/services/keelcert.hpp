#pragma once

#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <vector>

#include "core/models/certificate.hpp"
#include "core/ports/control_panel.hpp"
#include "core/ports/interactive.hpp"
#include "core/ports/lifecycle.hpp"
#include "core/ports/presenter.hpp"
#include "core/ports/vendor.hpp"
#include "core/services/run_status.hpp"
#include "util/err.hpp"
#include "util/limits.hpp"
#include "util/stop_signal.hpp"

namespace core::services {

// How long a certificate run may go on starting domain cycles, so that hourly runs never
// pile up behind one another, and whether a stop signal asked it to end.
struct RunBudget {
  std::chrono::steady_clock::duration Limit = util::limits::kRunBudget;
  std::function<std::chrono::steady_clock::time_point()> Now = std::chrono::steady_clock::now;
  std::function<util::Status()> Stopped = util::CheckNotStopped;
};

// The main loop: every domain the provider knows, one after another, through a fresh cycle.
// Expects the connection to be made already.
class KeelCertService {
 public:
  // `cycles` builds the per-domain cycles over the same vendor and panel; the report is
  // printed on `out`; the certificate run tells `recorder`, when given, how each domain ended.
  KeelCertService(std::shared_ptr<ports::Vendor> vendor, std::shared_ptr<ports::ControlPanel> controlPanel,
                  std::shared_ptr<ports::Interactive> interactive,
                  std::shared_ptr<ports::CertificateLifecycleFactory> cycles, std::ostream& out, RunBudget budget,
                  std::shared_ptr<RunStatusRecorder> recorder);

  // The certificate run. Every domain gets its cycle even when an earlier one failed, until
  // the budget is spent; the first failure is the result. A stop signal ends the run before
  // the next domain, and is the result then.
  util::Status RunKeelCert();
  // Gathers the data of every domain without changing anything and prints one rendering.
  util::Status Report(ports::CertificatePresenter& presenter);

 private:
  util::Result<std::vector<models::TheCertificate>> getCertificates();
  void ReportCycleError(const models::TheCertificate& certificate, const util::Err& err);
  // Tell of the domains left for the next run and give the error that names them.
  util::Err BudgetSpent(const std::vector<models::TheCertificate>& skipped);
  util::Err Interrupted(const util::Err& stop, const std::vector<models::TheCertificate>& skipped);

  std::shared_ptr<ports::Vendor> vendor;
  std::shared_ptr<ports::ControlPanel> controlPanel;
  std::shared_ptr<ports::Interactive> interactive;
  std::shared_ptr<ports::CertificateLifecycleFactory> cycles_;
  std::ostream& out_;
  RunBudget budget_;
  std::shared_ptr<RunStatusRecorder> recorder_;
};

std::unique_ptr<KeelCertService> NewKeelCertService(std::shared_ptr<ports::Vendor> vendor,
                                                    std::shared_ptr<ports::ControlPanel> controlPanel,
                                                    std::shared_ptr<ports::Interactive> inter,
                                                    std::shared_ptr<ports::CertificateLifecycleFactory> cycles,
                                                    std::ostream& out = std::cout, RunBudget budget = {},
                                                    std::shared_ptr<RunStatusRecorder> recorder = nullptr);

}  // namespace core::services
