/*
 * Runs the domains from the handshake through lifecycle cycles, either to process their
 * certificates or to print a report. Both paths start with getCertificates, go on past a domain
 * that fails, and keep the first failure as the result. The certificate run also checks between
 * domains for a stop signal and a spent time budget, and tells the recorder, if there is one, how
 * domains ended. Its start and success messages in the log are what the doctor's log-based check
 * of the last run looks for.
 */
#include "core/services/keelcert.hpp"

#include <optional>
#include <ostream>
#include <utility>

#include "core/models/error.hpp"
#include "core/models/format.hpp"
#include "core/models/run_log.hpp"
#include "core/services/handshake.hpp"
#include "util/logger.hpp"

namespace core::services {

// `out` is kept as a reference, so the stream must outlive the service. The recorder may be null,
// and the run checks for that before using it.
KeelCertService::KeelCertService(std::shared_ptr<ports::Vendor> vendor,
                                 std::shared_ptr<ports::ControlPanel> controlPanel,
                                 std::shared_ptr<ports::Interactive> interactive,
                                 std::shared_ptr<ports::CertificateLifecycleFactory> cycles, std::ostream& out,
                                 RunBudget budget, std::shared_ptr<RunStatusRecorder> recorder)
    : vendor(std::move(vendor)),
      controlPanel(std::move(controlPanel)),
      interactive(std::move(interactive)),
      cycles_(std::move(cycles)),
      out_(out),
      budget_(std::move(budget)),
      recorder_(std::move(recorder)) {}

// Tells the user of a failed handshake but still returns the error, so callers pass it on without
// reporting it again.
util::Result<std::vector<models::TheCertificate>> KeelCertService::getCertificates() {
  auto certificates = NewHandshakeService(vendor, controlPanel)->Handshake();
  if (!certificates) (void)interactive->WriteError("Could not handshake with vendor and control panel");
  return certificates;
}

void KeelCertService::ReportCycleError(const models::TheCertificate& certificate, const util::Err& err) {
  (void)interactive->WriteError("Error processing certificate for " + certificate.Domain + ": " + err.text());
}

namespace {

std::string JoinDomains(const std::vector<models::TheCertificate>& certificates) {
  std::string domains;
  for (const auto& certificate : certificates) domains += (domains.empty() ? "" : " ") + certificate.Domain;
  return domains;
}

}  // namespace

// The domains are named in the error as well as on the console. The limit is shown in whole
// minutes, rounded down, so 90 seconds reads as 1.
util::Err KeelCertService::BudgetSpent(const std::vector<models::TheCertificate>& skipped) {
  const std::string domains = JoinDomains(skipped);
  const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(budget_.Limit).count();
  const std::string message =
      "run time budget of " + std::to_string(minutes) + " minutes spent; not processed this run: " + domains;
  (void)interactive->WriteError("Stopped the certificate run after " + std::to_string(minutes) +
                                " minutes; not processed this run: " + domains);
  return models::NewError(message, models::codes::kRunBudgetExhausted);
}

// Unlike BudgetSpent, this wraps the error it was given instead of making a new one with a code of
// its own.
util::Err KeelCertService::Interrupted(const util::Err& stop, const std::vector<models::TheCertificate>& skipped) {
  const std::string domains = JoinDomains(skipped);
  (void)interactive->WriteError("Stopped the certificate run (" + stop.text() +
                                "); not processed this run: " + domains);
  return util::Err::Wrap(stop.text() + "; not processed this run: " + domains, stop);
}

// A domain that fails (its DNS moved away, say) must not keep the domains after it from ever
// being issued or renewed, so the run goes on and reports the first failure at the end.
util::Status KeelCertService::RunKeelCert() {
  util::log::Info(models::run_log::kStarted);
  // Taken before the handshake, so time spent waiting for the panel and the vendor counts against
  // the budget.
  const auto started = budget_.Now();
  auto certificates = getCertificates();
  if (!certificates) return std::unexpected(certificates.error());

  std::optional<util::Err> first_failure;
  for (auto it = certificates->begin(); it != certificates->end(); ++it) {
    // Checked before the budget, so a stop request wins when both apply. It returns at once, and
    // the stop is the result even if an earlier domain failed. The current domain has not been
    // started, so it is among the skipped: a stop before the second of a, b and c names "b c".
    if (auto go_on = budget_.Stopped(); !go_on) {
      return std::unexpected(Interrupted(go_on.error(), std::vector<models::TheCertificate>(it, certificates->end())));
    }
    // Looked at between domains only, so a cycle under way is not cut short and the run can last
    // longer than the limit.
    if (budget_.Now() - started >= budget_.Limit) {
      util::Err spent = BudgetSpent(std::vector<models::TheCertificate>(it, certificates->end()));
      // Records the domains left over as failed, so the run's status shows why they were not
      // processed. It advances `it` to the end, so the skipped list must be built before it and
      // the break must follow it.
      for (; recorder_ && it != certificates->end(); ++it) {
        recorder_->AddDomain({.Domain = it->Domain, .Failure = ErrorRecordOf(spent)});
      }
      // Moves the error away, so this has to come after the loop that records it. An earlier
      // domain failure stays the result.
      if (!first_failure) first_failure = std::move(spent);
      break;
    }
    // The cycle works on a copy; the handshake's list stays as it was.
    models::TheCertificate working = *it;
    if (util::log::DebugEnabled()) {
      util::log::Debug("Processing certificate for domain: " + working.Domain + " " + models::FormatRecord(working));
    }
    auto cycle = cycles_->Create();
    auto done = cycle->Execute(working);
    // Comes before the error check, so that failed domains are recorded too, and after Execute, so
    // that Acted and the working copy reflect what the cycle did.
    if (recorder_) recorder_->AddDomain(DomainStatusOf(working, cycle->Acted(), done));
    if (!done) {
      ReportCycleError(working, done.error());
      if (!first_failure) first_failure = done.error();
    }
  }
  if (first_failure) return std::unexpected(*first_failure);
  // Reached only when no domain failed, so the log holds no success message for a run that was
  // partly done.
  util::log::Info(models::run_log::kSucceeded);
  return {};
}

util::Status KeelCertService::Report(ports::CertificatePresenter& presenter) {
  auto certificates = getCertificates();
  if (!certificates) return std::unexpected(certificates.error());

  // The report cycle fills in the records of the list itself, which are then printed. One
  // domain that cannot be read must not hide the state of all others: every domain is shown
  // with what is known of it, and the first failure still ends the command as a failure.
  std::optional<util::Err> first_failure;
  for (auto& certificate : *certificates) {
    if (auto done = cycles_->CreateReportCycle()->Execute(certificate); !done) {
      ReportCycleError(certificate, done.error());
      if (!first_failure) first_failure = done.error();
    }
  }
  auto presentation = presenter.Present(*certificates);
  // A rendering that fails becomes the result even when a domain failed earlier, and nothing is
  // printed on `out_`.
  if (!presentation) {
    (void)interactive->WriteError("Could not present certificate: " + presentation.error().text());
    return std::unexpected(presentation.error());
  }
  // Printed before the first failure is returned, so the report is complete even when the command
  // ends as a failure.
  out_ << *presentation << '\n' << std::flush;
  if (first_failure) return std::unexpected(*first_failure);
  return {};
}

std::unique_ptr<KeelCertService> NewKeelCertService(std::shared_ptr<ports::Vendor> vendor,
                                                    std::shared_ptr<ports::ControlPanel> controlPanel,
                                                    std::shared_ptr<ports::Interactive> inter,
                                                    std::shared_ptr<ports::CertificateLifecycleFactory> cycles,
                                                    std::ostream& out, RunBudget budget,
                                                    std::shared_ptr<RunStatusRecorder> recorder) {
  return std::make_unique<KeelCertService>(std::move(vendor), std::move(controlPanel), std::move(inter),
                                           std::move(cycles), out, std::move(budget), std::move(recorder));
}

}  // namespace core::services
