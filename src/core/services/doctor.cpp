/*
 * Diagnoses an installation and collects findings instead of stopping with an error. Run works in
 * two phases. First, on one thread, it checks the credentials, the panel, the scheduled job and
 * the provider, and gathers a record for each ordered domain. Then it disconnects both clients and
 * probes those domains over the network on several threads. A failure that leaves the later checks
 * without a basis ends the run early, but every way out goes through last_run, so the verdict on
 * the last run closes the general checks.
 */
#include "core/services/doctor.hpp"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "core/models/result_codes.hpp"
#include "core/services/doctor_checks.hpp"
#include "util/limits.hpp"
#include "util/text.hpp"

namespace core::services {
namespace {

using models::Diagnosis;
using models::DomainDiagnosis;
using models::Failure;
using models::Finding;
using models::Pass;

// What the panel and the provider say about one ordered domain, gathered one domain after
// the other because their clients are not shared between threads.
struct DomainRecord {
  // True only when the provider's record was read and its state is issued; it decides whether
  // HTTPS and the redirect are probed.
  bool Issued = false;
  // Stays empty when the panel shows no certificate or cannot be asked; that failure gets no
  // finding of its own here.
  std::string InstalledModulusSha1{};
  std::string ProviderModulusSha1{};
};

// Filled step by step in Run, so a member holds something useful only after its step has
// succeeded.
struct Connected {
  std::shared_ptr<ports::ControlPanel> Panel{};
  std::shared_ptr<ports::Vendor> Vendor{};
  std::vector<std::string> Domains{};
  std::vector<std::string> Ordered{};
};

// The network probes of one domain; each stops where the next one could mean nothing.
void ProbeDomain(ports::DoctorProbes& probes, const DomainRecord& record, const util::Instant& now,
                 DomainDiagnosis& domain) {
  // Judged first because the later probes reach the domain by its name. The finding is stored as a
  // copy, since Passed is still needed below.
  const Finding name = doctor::JudgeName(domain.Domain, probes.Resolve(domain.Domain));
  domain.Findings.push_back(name);
  if (!name.Passed) return;
  domain.Findings.push_back(
      doctor::JudgeValidation(domain.Domain, probes.ProbeValidation(domain.Domain, domain.DocumentRoot)));
  // Without an issued certificate there is nothing to compare the served one with, so only the
  // name and the validation are checked.
  if (!record.Issued) return;
  auto served = probes.FetchServedCertificate(domain.Domain);
  if (!served) {
    domain.Findings.push_back(Failure("https", models::codes::kHttpsUnreachable,
                                      domain.Domain + ":443 gives no certificate: " + served.error().text(),
                                      "make sure the web server serves HTTPS for " + domain.Domain));
  } else {
    for (Finding& finding : doctor::JudgeServedCertificate({.Served = *served,
                            .InstalledModulusSha1 = record.InstalledModulusSha1,
                            .ProviderModulusSha1 = record.ProviderModulusSha1,
                            .Now = now})) {
      domain.Findings.push_back(std::move(finding));
    }
  }
  // Stands outside the branch above, so the redirect is judged even when no certificate could be
  // fetched.
  domain.Findings.push_back(doctor::JudgeRedirect(domain.Domain, probes.NeedRedirect(domain.Domain)));
}

// Runs `work` over every index with a small, fixed number of threads.
template <class Work>
void ForEachSideBySide(std::size_t count, Work work) {
  // Shared by all threads; the atomic increment hands out each index exactly once, so no two
  // threads work on the same item and a free thread takes the next one.
  std::atomic<std::size_t> next{0};
  const auto drain = [&] {
    for (std::size_t i = next++; i < count; i = next++) work(i);
  };
  // std::thread: the release toolchain's library has no std::jthread.
  std::vector<std::thread> workers;
  const std::size_t threads = std::min<std::size_t>(count, util::limits::kDoctorParallelDomains);
  // Starts at 1 because the calling thread drains too: three items, with a limit of at least
  // three, start two workers. With no items none is started and drain returns at once.
  for (std::size_t t = 1; t < threads; ++t) workers.emplace_back(drain);
  drain();
  // The joins must come before the return, because the workers hold references to next, count and
  // work, which live in this call.
  for (std::thread& worker : workers) worker.join();
}

}  // namespace

// Returns a diagnosis in every case; what goes wrong on the way is recorded as a finding.
models::Diagnosis DoctorService::Run() {
  Diagnosis diagnosis;
  ports::DoctorProbes& probes = *probes_;
  const auto add = [&diagnosis](Finding finding) { diagnosis.Checks.push_back(std::move(finding)); };
  // The status file is the run's own account; the log, which rotates, only stands in for it
  // where no run has written one yet.
  const auto last_run = [&] {
    // Three outcomes are kept apart: an unreadable status file is a failure, a present status is
    // judged, and an absent one leads to the log. Exactly one lastRun finding is added whichever
    // branch is taken.
    if (auto status = probes.ReadRunStatus(); !status) {
      add(Failure("lastRun", models::codes::kLastRunUnreadable,
                  "the run's status file cannot be read: " + status.error().text(),
                  "make the status file readable by the account, or remove it: the next run writes it again"));
    } else if (*status) {
      add(doctor::JudgeLastRun(**status));
    } else if (auto log = probes.ReadRunLog(); !log) {
      add(Failure("lastRun", models::codes::kLastRunUnreadable, "the run log cannot be read: " + log.error().text(),
                  "make the log under .keelcert-agent/logs readable by the account"));
    } else {
      add(doctor::JudgeLastRun(*log));
    }
    return diagnosis;
  };

  const ports::CredentialFacts facts = probes.ReadCredentials();
  auto credentials = doctor::JudgeCredentials(facts);
  for (Finding& finding : credentials.Findings) add(std::move(finding));
  // The credential findings are already added at this point; without usable credentials neither
  // the panel nor the provider is contacted.
  if (!credentials.Usable) return last_run();

  Connected run;
  // Detection can fail, or succeed with no panel. Both end the checks here, but the finding tells
  // them apart.
  if (auto panel = probes.DetectPanel(); !panel || !*panel) {
    add(Failure(
        "panel", models::codes::kPanelNotDetected,
        panel ? "no supported control panel on this machine" : "panel detection failed: " + panel.error().text(),
        "run the agent on the hosting server, as the account's own user"));
    return last_run();
  } else {
    run.Panel = *panel;
  }
  const std::string transport = doctor::PanelTransport(facts);
  // A missing panel credential is passed as an empty string, so the panel's own answer decides
  // whether it can do without one.
  if (auto connected = run.Panel->Connect(facts.PanelCredential.value_or("")); !connected) {
    add(Failure("panel", models::codes::kPanelUnreachable,
                run.Panel->Name() + " does not answer through the " + transport + ": " + connected.error().text(),
                "check the panel token (register again with --panel-cred) or the panel's command-line tools"));
    return last_run();
  }
  add(Pass("panel", run.Panel->Name() + " answers through the " + transport));
  auto domains = run.Panel->ListUserDomains();
  if (!domains) {
    add(Failure("panel", models::codes::kPanelNoDomains,
                "the panel does not list the account's domains: " + domains.error().text(),
                "check the account in the panel"));
    return last_run();
  }
  run.Domains = std::move(*domains);

  auto executable = probes.ExecutablePath();
  auto jobs = run.Panel->ListJobs();
  // A failure here does not end the run, since the provider and domain checks need nothing from
  // the scheduled jobs.
  if (!executable || !jobs) {
    add(Failure("cron", models::codes::kCronUnreadable,
                "the scheduled jobs cannot be read: " + (executable ? jobs.error() : executable.error()).text(),
                "check that the account may use crontab"));
  } else {
    add(doctor::JudgeCron({.Lines = std::move(*jobs), .Executable = std::move(*executable)}, probes));
  }

  auto vendor = probes.OpenVendor(facts.VendorUrl);
  // Carries the first error of three steps: opening the vendor, connecting and listing. If opening
  // succeeded, the empty list is only a placeholder and is replaced below.
  util::Result<std::vector<std::string>> ordered =
      vendor ? util::Result<std::vector<std::string>>{} : std::unexpected(vendor.error());
  if (vendor) {
    // The listing is the run's own first call to the provider, and it changes nothing there.
    auto connected = (*vendor)->Connect(facts.VendorToken);
    ordered = connected ? (*vendor)->FilterDomainsWithCertificates(run.Domains) : std::unexpected(connected.error());
  }
  if (!ordered) {
    add(doctor::JudgeProviderFailure(ordered.error().text()));
    return last_run();
  }
  add(Pass("provider", "the provider accepts the access token and holds orders for " + std::to_string(ordered->size()) +
                           " of " + std::to_string(run.Domains.size()) + " domains"));
  // A successful listing implies that the vendor was opened, so this dereference has a value.
  run.Vendor = *vendor;
  run.Ordered = std::move(*ordered);

  std::vector<DomainRecord> records;
  // Holds positions in diagnosis.Domains, parallel to records. With domains a, b and c where b has
  // no order, records holds a and c and to_probe holds 0 and 2, so item 1 pairs the record of c
  // with Domains[2].
  std::vector<std::size_t> to_probe;
  for (const std::string& name : run.Domains) {
    // Every listed domain gets an entry, with or without an order. The reference serves only this
    // pass of the loop, as adding further domains may move the entries.
    DomainDiagnosis& domain = diagnosis.Domains.emplace_back(DomainDiagnosis{.Domain = name});
    domain.HasOrder = std::ranges::find(run.Ordered, name) != run.Ordered.end();
    if (!domain.HasOrder) continue;
    auto root = run.Panel->DocumentRoot(name);
    if (!root) {
      domain.Findings.push_back(Failure("documentRoot", models::codes::kDocrootUnknown,
                                        "the panel gives no document root: " + root.error().text(),
                                        "check the domain in the panel"));
      // The validation probe needs the document root, so the domain keeps this finding and is not
      // queued.
      continue;
    }
    domain.DocumentRoot = *root;
    DomainRecord record;
    if (auto installed = run.Panel->InspectDomainCertificate(name); installed && *installed) {
      record.InstalledModulusSha1 = (*installed)->ModulusSha1;
    }
    // Asked afresh for each domain, because the listing gave only names and neither a state nor a
    // modulus.
    auto latest = run.Vendor->CheckCertificateStatus(name);
    record.Issued = latest && *latest && (*latest)->State == models::kStateCertificateIssued;
    if (record.Issued) {
      record.ProviderModulusSha1 = (*latest)->ModulusSha1;
    } else {
      // Validation may be exactly what holds the order up, so the domain is still probed.
      domain.Findings.push_back(
          Failure("order", models::codes::kOrderNotIssued,
                  latest && *latest ? "the provider's order is in state " + util::Quote((*latest)->State)
                                    : "the provider's order cannot be read: " +
                                          (latest ? std::string("empty answer") : latest.error().text()),
                  "let the hourly run carry the order on; the checks below show what may hold it up"));
    }
    // Both lists grow together and only here; a domain skipped above must appear in neither, or
    // the pairs would shift.
    records.push_back(std::move(record));
    to_probe.push_back(diagnosis.Domains.size() - 1);
  }
  (void)run.Vendor->Disconnect();
  (void)run.Panel->Disconnect();

  // Read once, so that all domains are judged against the same moment however long the probes
  // take.
  const util::Instant now = probes.Now();
  // Each item writes only to its own domain's findings, and no domain is added any more, so no
  // lock is needed around them. The probes object is shared, so the probes used in ProbeDomain
  // must allow calls from several threads at once.
  ForEachSideBySide(to_probe.size(),
                    [&](std::size_t i) { ProbeDomain(probes, records[i], now, diagnosis.Domains[to_probe[i]]); });
  return last_run();
}

}  // namespace core::services
