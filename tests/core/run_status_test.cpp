/*
 * Checks how a run is condensed into a status: its outcome, a record for each domain, a coded
 * error, and the line that sums up the last run. The free functions are tested on sample inputs,
 * while RunStatusRecorder is driven through Begin(), AddDomain() and Finish() against a store that
 * keeps what it is given. Begin() writes a running status at once, domains are gathered without a
 * write, and Finish() writes the complete status. A run that dies in between can therefore be told
 * from a finished one, and SummarizeLastRun has its own wording for that.
 */
#include "core/services/run_status.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/models/error.hpp"
#include "support/log_capture.hpp"

namespace core::services {
namespace {

using models::DomainAction;
using models::RunOutcome;
using ::testing::HasSubstr;
using util::Instant;

// Dereferences the parse result unchecked, so it must be given well-formed timestamps.
Instant At(const char* text) { return *Instant::Parse(text); }

// The signal also outweighs a clean result: a run that was stopped with nothing failed is
// Interrupted, so it does not pass for a complete one.
TEST(RunOutcome, ASignalOutweighsTheResult) {
  struct Case {
    const char* name;
    util::Status result;
    bool stopped_by_signal;
    RunOutcome outcome;
  } cases[] = {
      {"clean run", {}, false, RunOutcome::Ok},
      {"failed run", util::Fail("boom"), false, RunOutcome::Failed},
      {"stopped, nothing failed", {}, true, RunOutcome::Interrupted},
      {"stopped, a domain failed", util::Fail("boom"), true, RunOutcome::Interrupted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecideOutcome(c.result, c.stopped_by_signal), c.outcome);
  }
}

// What the status shows of a domain after its cycle: the provider's state, what the panel
// has installed (the provider's certificate once it is the one there), and the last step
// that acted.
TEST(DomainStatusOf, TakesStateInstalledCertificateAndActionFromTheCycle) {
  // The panel's records below are matched against this one by modulus hash and expiry. On a match,
  // serial, expiry and issuer are expected from here.
  const auto provider =
      std::make_shared<const models::ProviderSSLInfo>(models::ProviderSSLInfo{.Issuer = "Provider CA",
                                                                              .Expires = At("2027-03-01T00:00:00Z"),
                                                                              .State = "Certificate Issued",
                                                                              .SerialNumber = "0a1b",
                                                                              .ModulusSha1 = "new"});
  // Neither the modulus hash nor the expiry agrees with the provider's, so this is a different
  // certificate.
  const auto foreign = std::make_shared<const models::ControlPanelSSLInfo>(models::ControlPanelSSLInfo{
      .Issuer = "commonName\nSelf", .Expires = At("2026-12-30T10:00:00+01:00"), .ModulusSha1 = "old"});
  // 01:00 at +01:00 is midnight UTC, the same instant as the provider's expiry. With the equal
  // modulus hash this counts as the provider's certificate, although the issuer text differs.
  const auto same = std::make_shared<const models::ControlPanelSSLInfo>(models::ControlPanelSSLInfo{
      .Issuer = "commonName\nProvider CA", .Expires = At("2027-03-01T01:00:00+01:00"), .ModulusSha1 = "new"});
  // The key is equal but the expiry is two months earlier. A key can be reused for a new
  // certificate, so the hash alone does not prove that the provider's current one is installed.
  const auto same_key_older = std::make_shared<const models::ControlPanelSSLInfo>(models::ControlPanelSSLInfo{
      .Issuer = "commonName\nProvider CA", .Expires = At("2027-01-01T00:00:00Z"), .ModulusSha1 = "new"});
  struct Case {
    const char* name;
    // The panel's record may predate the installation: in the row "installed by this run" it is
    // still the foreign one, and the Installed entry in `acted` is what makes the provider's
    // certificate count as the one in place.
    models::TheCertificate after;
    std::vector<DomainAction> acted;
    util::Status result;
    // Has no value when there is no provider record to take a state from.
    std::optional<std::string> state;
    std::optional<models::InstalledCertificate> installed;
    // The last entry of `acted`, or None if there is none. A failed result overrides it: after
    // {Csr} and a refused validation the action is Failed, not Csr.
    DomainAction action;
  } cases[] = {
      {"nothing read", {.Domain = "a.example"}, {}, {}, std::nullopt, std::nullopt, DomainAction::None},
      {"a certificate of the panel's own",
       {.Domain = "a.example", .ControlPanelCertificateInfo = foreign, .VendorCertificateInfo = provider},
       {},
       {},
       "Certificate Issued",
       models::InstalledCertificate{.NotAfter = foreign->Expires, .Issuer = "commonName\nSelf"},
       DomainAction::None},
      {"the provider's certificate, installed earlier",
       {.Domain = "a.example", .ControlPanelCertificateInfo = same, .VendorCertificateInfo = provider},
       {},
       {},
       "Certificate Issued",
       models::InstalledCertificate{.Serial = "0a1b", .NotAfter = provider->Expires, .Issuer = "Provider CA"},
       DomainAction::None},
      {"the same key, an older certificate",
       {.Domain = "a.example", .ControlPanelCertificateInfo = same_key_older, .VendorCertificateInfo = provider},
       {},
       {},
       "Certificate Issued",
       models::InstalledCertificate{.NotAfter = same_key_older->Expires, .Issuer = "commonName\nProvider CA"},
       DomainAction::None},
      {"installed by this run, then redirected",
       {.Domain = "a.example", .ControlPanelCertificateInfo = foreign, .VendorCertificateInfo = provider},
       {DomainAction::Csr, DomainAction::Validation, DomainAction::Installed, DomainAction::Redirect},
       {},
       "Certificate Issued",
       models::InstalledCertificate{.Serial = "0a1b", .NotAfter = provider->Expires, .Issuer = "Provider CA"},
       DomainAction::Redirect},
      {"failed after the signing request",
       {.Domain = "a.example", .ControlPanelCertificateInfo = foreign, .VendorCertificateInfo = provider},
       {DomainAction::Csr},
       util::Fail("validation refused"),
       "Certificate Issued",
       models::InstalledCertificate{.NotAfter = foreign->Expires, .Issuer = "commonName\nSelf"},
       DomainAction::Failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const models::DomainStatus domain = DomainStatusOf(c.after, c.acted, c.result);
    EXPECT_EQ(domain.Domain, "a.example");
    EXPECT_EQ(domain.State, c.state);
    // Presence has to agree before the fields are compared, since both optionals are dereferenced
    // below.
    ASSERT_EQ(domain.Installed.has_value(), c.installed.has_value());
    if (c.installed) {
      EXPECT_EQ(domain.Installed->Serial, c.installed->Serial);
      EXPECT_EQ(domain.Installed->NotAfter, c.installed->NotAfter);
      EXPECT_EQ(domain.Installed->Issuer, c.installed->Issuer);
    }
    EXPECT_EQ(domain.Action, c.action);
    EXPECT_EQ(domain.Failure.has_value(), !c.result);
  }
}

TEST(ErrorRecordOf, KeepsTheCodeFoundAnywhereInTheChain) {
  const util::Err coded = models::NewError("another run holds the lock", models::codes::kRunInProgress);
  // Wrapping puts "cron: " in front of the message but adds no code, so the message has to come
  // from the whole chain and the code from the inner error.
  const models::Error wrapped = ErrorRecordOf(util::FailWrap("cron: ", coded).error());
  EXPECT_EQ(wrapped.Message, "cron: another run holds the lock");
  EXPECT_EQ(wrapped.Code, "run.inProgress");
  // An error without a coded record still gives a record, with an empty code.
  EXPECT_EQ(ErrorRecordOf(util::Err::Make("plain")).Code, "");
}

// Keeps the status before answering with `result`, so a write that is reported as failed still
// shows up in `written`.
struct RecordingStore : ports::RunStatusStore {
  std::vector<models::RunStatus> written{};
  util::Status result{};
  util::Status Write(const models::RunStatus& status) override {
    written.push_back(status);
    return result;
  }
};

TEST(RunStatusRecorder, WritesRunningFirstAndTheWholeRunAtTheEnd) {
  auto store = std::make_shared<RecordingStore>();
  // Holds just the two readings the recorder takes, one for Begin() and one for Finish(). The
  // clock removes each as it hands it out, so a third reading would call front() on an empty
  // vector.
  std::vector<Instant> times = {At("2026-12-18T11:30:00Z"), At("2026-12-18T11:30:07Z")};
  RunStatusRecorder recorder(store, "1.2.3", [&times] {
    const Instant now = times.front();
    times.erase(times.begin());
    return now;
  });

  recorder.Begin();
  ASSERT_EQ(store->written.size(), 1u);
  EXPECT_EQ(store->written[0].Outcome, RunOutcome::Running);
  EXPECT_EQ(store->written[0].Started, At("2026-12-18T11:30:00Z"));
  EXPECT_FALSE(store->written[0].Finished);
  EXPECT_EQ(store->written[0].Agent, "1.2.3");

  recorder.AddDomain(
      {.Domain = "a.example", .Installed = models::InstalledCertificate{.NotAfter = At("2027-02-01T00:00:00Z")}});
  recorder.AddDomain({.Domain = "b.example", .Action = DomainAction::Failed, .Failure = models::Error{"refused", ""}});
  recorder.AddDomain(
      {.Domain = "c.example", .Installed = models::InstalledCertificate{.NotAfter = At("2027-01-05T00:00:00+02:00")}});
  recorder.Finish(util::Fail("refused"), false);

  // Three domains were added since Begin(), yet Finish() accounts for the one new write.
  ASSERT_EQ(store->written.size(), 2u);
  const models::RunStatus& run = store->written[1];
  EXPECT_EQ(run.Outcome, RunOutcome::Failed);
  EXPECT_EQ(run.Finished, At("2026-12-18T11:30:07Z"));
  ASSERT_TRUE(run.Failure);
  EXPECT_EQ(run.Failure->Message, "refused");
  EXPECT_EQ(run.Domains.size(), 3u);
  // Midnight at +02:00 on 5 January is 22:00 UTC on 4 January, which puts c.example ahead of
  // a.example on 1 February. b.example has nothing installed and takes no part.
  EXPECT_EQ(run.NextExpiry, At("2027-01-04T22:00:00Z"));
}

TEST(RunStatusRecorder, AWriteThatFailsIsLoggedAndTheRunGoesOn) {
  auto store = std::make_shared<RecordingStore>();
  store->result = util::Fail("No space left on device");
  testing_support::LogCapture log;
  RunStatusRecorder recorder(store, "1.2.3");

  recorder.Begin();
  recorder.Finish({}, false);

  // The failed write in Begin() does not keep Finish() from trying again.
  EXPECT_EQ(store->written.size(), 2u);
  EXPECT_THAT(log.Text(), HasSubstr("Could not write the status of the run: No space left on device"));
}

TEST(SummarizeLastRun, OneLineForEachKindOfLastRun) {
  models::RunStatus failed{.Started = At("2026-12-18T11:30:00Z"),
                           .Finished = At("2026-12-18T11:30:09Z"),
                           .Outcome = RunOutcome::Failed,
                           .Failure = models::Error{"cycle failed", ""}};
  // Copied before the domains are added, so this is a run that failed with no domain to blame and
  // its own error is what the line shows.
  models::RunStatus handshake = failed;
  // Once domains have failures, their names replace the run's own "cycle failed". a.example has
  // none and is left out, and the messages "x" and "y" do not appear.
  failed.Domains = {{.Domain = "a.example"},
                    {.Domain = "b.example", .Failure = models::Error{"x", ""}},
                    {.Domain = "c.example", .Failure = models::Error{"y", ""}}};
  models::RunStatus ok = {
      .Started = At("2026-12-18T11:30:00Z"), .Finished = At("2026-12-18T11:30:04Z"), .Outcome = RunOutcome::Ok};
  // With no finish time the line gives the start instead. The status alone cannot tell a run still
  // going from one that was killed, so the text names both.
  models::RunStatus running = {.Started = At("2026-12-18T11:30:00Z")};
  struct Case {
    const char* name;
    // Three situations in one value: an error when the status cannot be read, an empty optional
    // when there has been no run, and otherwise the last status.
    util::Result<std::optional<models::RunStatus>> last;
    const char* line;
  } cases[] = {
      {"no run yet", std::optional<models::RunStatus>(), "Last run: none yet"},
      {"unreadable", util::Fail("bad JSON"), "Last run: unknown, the status file cannot be read: bad JSON"},
      {"ok", std::optional(ok), "Last run: 2026-12-18T11:30:04Z, ok"},
      {"domains failed", std::optional(failed),
       "Last run: 2026-12-18T11:30:09Z, failed; domains with a problem: b.example, c.example"},
      {"failed before any domain", std::optional(handshake), "Last run: 2026-12-18T11:30:09Z, failed: cycle failed"},
      {"running or killed", std::optional(running),
       "Last run: started 2026-12-18T11:30:00Z, not finished (still running, or killed)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SummarizeLastRun(c.last), c.line);
  }
}

}  // namespace
}  // namespace core::services
