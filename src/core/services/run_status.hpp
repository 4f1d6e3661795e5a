#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/models/certificate.hpp"
#include "core/models/run_status.hpp"
#include "core/ports/run_status_store.hpp"
#include "util/err.hpp"
#include "util/instant.hpp"

namespace core::services {

// A run that a signal stopped is interrupted whatever it returned; otherwise its result decides.
models::RunOutcome DecideOutcome(const util::Status& result, bool stopped_by_signal);

// A failure as the status shows it: the text, and the stable code where the failure has one.
models::Error ErrorRecordOf(const util::Err& err);

// How one domain's cycle ended. `after` is the record as the cycle left it; `acted` lists the
// steps that acted on the domain, in order.
models::DomainStatus DomainStatusOf(const models::TheCertificate& after, const std::vector<models::DomainAction>& acted,
                                    const util::Status& result);

// One line for a person: when the last run ended, how, and which domains have a problem.
// Nothing (no run yet) and a status that cannot be read are said as such.
std::string SummarizeLastRun(const util::Result<std::optional<models::RunStatus>>& last);

// The current time in UTC, to the second.
util::Instant NowUtc();

// Keeps the status of one certificate run and hands it to the store at its start and its end.
// The status is for monitoring only: a write that fails is logged and never fails the run.
class RunStatusRecorder {
 public:
  RunStatusRecorder(std::shared_ptr<ports::RunStatusStore> store, std::string agent,
                    std::function<util::Instant()> now = NowUtc);

  // Written as soon as the run holds its lock, so a run killed from here on shows "running".
  void Begin();
  void AddDomain(models::DomainStatus domain);
  void Finish(const util::Status& result, bool stopped_by_signal);

  const models::RunStatus& status() const { return status_; }

 private:
  void Write();

  std::shared_ptr<ports::RunStatusStore> store_;
  std::function<util::Instant()> now_;
  models::RunStatus status_;
};

}  // namespace core::services
