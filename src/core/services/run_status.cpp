/*
 * Builds the status record of a certificate run and turns a stored one into a line of text.
 * DomainStatusOf condenses one domain's cycle; RunStatusRecorder gathers such entries in a single
 * in-memory record between Begin and Finish. The store gets the whole record at those two points,
 * so domains added in between reach it only with Finish.
 */
#include "core/services/run_status.hpp"

#include <algorithm>
#include <ctime>
#include <utility>

#include "util/logger.hpp"

namespace core::services {
namespace {

using models::DomainAction;

// The panel's certificate is the provider's when this run installed it, or when it has the
// provider's key and end. The provider's record then stands for it: the panel does not give
// a serial, and its issuer text would change its form from the run that installed it.
bool ProviderCertificateInstalled(const models::TheCertificate& after, const std::vector<DomainAction>& acted) {
  const auto& provider = after.VendorCertificateInfo;
  const auto& panel = after.ControlPanelCertificateInfo;
  if (provider == nullptr) return false;
  // An Installed step anywhere in the list is enough, even if a later step followed it or the
  // panel's record is missing.
  if (std::ranges::find(acted, DomainAction::Installed) != acted.end()) return true;
  // The empty test keeps two missing moduli from passing as the same key. The end must match too,
  // because a renewed certificate can keep its key.
  return panel != nullptr && !panel->ModulusSha1.empty() && panel->ModulusSha1 == provider->ModulusSha1 &&
         panel->Expires == provider->Expires;
}

}  // namespace

models::RunOutcome DecideOutcome(const util::Status& result, bool stopped_by_signal) {
  if (stopped_by_signal) return models::RunOutcome::Interrupted;
  return result ? models::RunOutcome::Ok : models::RunOutcome::Failed;
}

models::Error ErrorRecordOf(const util::Err& err) {
  // An error that carries no models::Error gets an empty code; the text comes from `err` either
  // way.
  const auto* coded = err.Find<models::Error>();
  return models::Error{.Message = err.text(), .Code = coded != nullptr ? coded->Code : std::string()};
}

models::DomainStatus DomainStatusOf(const models::TheCertificate& after, const std::vector<DomainAction>& acted,
                                    const util::Status& result) {
  models::DomainStatus domain{.Domain = after.Domain};
  if (after.VendorCertificateInfo != nullptr) domain.State = after.VendorCertificateInfo->State;
  // True only when the provider's record is non-null, which the dereference below relies on. With
  // neither record, Installed stays empty and Finish passes over the domain.
  if (ProviderCertificateInstalled(after, acted)) {
    const auto& provider = *after.VendorCertificateInfo;
    domain.Installed = models::InstalledCertificate{
        .Serial = provider.SerialNumber, .NotAfter = provider.Expires, .Issuer = provider.Issuer};
  } else if (after.ControlPanelCertificateInfo != nullptr) {
    const auto& panel = *after.ControlPanelCertificateInfo;
    domain.Installed =
        models::InstalledCertificate{.Serial = panel.SerialNumber, .NotAfter = panel.Expires, .Issuer = panel.Issuer};
  }
  // A failure outranks the steps that acted: a cycle that installed and then failed is shown as
  // Failed. Without a failure the last step wins, and an empty list leaves Action at its default.
  if (!result) {
    domain.Action = DomainAction::Failed;
    domain.Failure = ErrorRecordOf(result.error());
  } else if (!acted.empty()) {
    domain.Action = acted.back();
  }
  return domain;
}

std::string SummarizeLastRun(const util::Result<std::optional<models::RunStatus>>& last) {
  const std::string prefix = "Last run: ";
  if (!last) return prefix + "unknown, the status file cannot be read: " + last.error().text();
  if (!*last) return prefix + "none yet";
  const models::RunStatus& run = **last;
  // Finish replaces Running, so finding it here means that the run never got that far.
  if (run.Outcome == models::RunOutcome::Running) {
    return prefix + "started " + run.Started.FormatSeconds() + ", not finished (still running, or killed)";
  }
  std::string line = prefix + run.Finished.value_or(run.Started).FormatSeconds() + ", " +
                     std::string(models::OutcomeName(run.Outcome));
  std::string problems;
  for (const auto& domain : run.Domains) {
    if (domain.Failure) problems += (problems.empty() ? "" : ", ") + domain.Domain;
  }
  // Domain failures take precedence: the run's own message is shown only when no domain has one.
  if (!problems.empty()) return line + "; domains with a problem: " + problems;
  if (run.Failure) return line + ": " + run.Failure->Message;
  return line;
}

util::Instant NowUtc() { return util::Instant::FromUnix(std::time(nullptr)); }

RunStatusRecorder::RunStatusRecorder(std::shared_ptr<ports::RunStatusStore> store, std::string agent,
                                     std::function<util::Instant()> now)
    : store_(std::move(store)), now_(std::move(now)) {
  status_.Agent = std::move(agent);
}

void RunStatusRecorder::Begin() {
  status_.Started = now_();
  status_.Outcome = models::RunOutcome::Running;
  Write();
}

void RunStatusRecorder::AddDomain(models::DomainStatus domain) { status_.Domains.push_back(std::move(domain)); }

void RunStatusRecorder::Finish(const util::Status& result, bool stopped_by_signal) {
  status_.Finished = now_();
  status_.Outcome = DecideOutcome(result, stopped_by_signal);
  // Kept for an interrupted run too, if its result was an error.
  if (!result) status_.Failure = ErrorRecordOf(result.error());
  for (const auto& domain : status_.Domains) {
    // Domains without an installed certificate or without an end date have no part in the minimum.
    if (!domain.Installed || domain.Installed->NotAfter.IsZero()) continue;
    // Keeps the earliest end: 10 May, then 3 April, then 1 June leaves 3 April.
    if (!status_.NextExpiry || domain.Installed->NotAfter < *status_.NextExpiry) {
      status_.NextExpiry = domain.Installed->NotAfter;
    }
  }
  Write();
}

void RunStatusRecorder::Write() {
  // A failed write leaves status_ as it was, so Finish still hands over the full record when the
  // write in Begin failed.
  if (auto written = store_->Write(status_); !written) {
    util::log::Warning("Could not write the status of the run: " + written.error().text());
  }
}

}  // namespace core::services
