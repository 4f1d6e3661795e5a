/*
 * Exercises the service that gives each domain a certificate cycle, either as a full run or as a
 * report that is rendered and printed. KnownDomains() makes the handshake yield a chosen list,
 * ScriptedCycles notes which domains got a cycle and of which kind, and the tests then read the
 * returned status, the console errors, the log and the output stream. A failed domain ends neither
 * operation, a failed handshake ends both, and a spent time budget or a stop signal cuts a full
 * run short. Time and signals come in through RunBudget, so the tests need neither waiting nor a
 * real signal.
 */
#include "core/services/keelcert.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <sstream>

#include "core/models/error.hpp"
#include "fakes/fake_control_panel.hpp"
#include "fakes/fake_interactive.hpp"
#include "fakes/fake_vendor.hpp"
#include "support/log_capture.hpp"

namespace core::services {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
using testing_support::LogCapture;
using util::Level;
using Strings = std::vector<std::string>;

// Cycles that note the domains they ran for and fill in a provider record, except for the
// failing domains, whose cycles fail.
struct ScriptedCycles : ports::CertificateLifecycleFactory {
  Strings full_runs{};
  Strings report_runs{};
  Strings failing_domains{};
  std::vector<models::DomainAction> acted{};
  // Called inside a cycle before its outcome is decided, so a test can move the clock or raise a
  // stop flag while a domain is in progress, even one that fails.
  std::function<void()> on_execute = [] {};

  class Cycle : public ports::CertificateLifecycle {
   public:
    // Both references point into the factory, so a cycle must not outlive it. Which list it gets,
    // full_runs or report_runs, is what tells the two kinds of cycle apart.
    Cycle(ScriptedCycles& owner, Strings& runs) : owner_(owner), runs_(runs) {}
    util::Status Execute(models::TheCertificate& certificate) override {
      // Noted first, so a cycle that fails still counts as run, and on_execute sees a list that
      // already includes the current domain.
      runs_.push_back(certificate.Domain);
      owner_.on_execute();
      const Strings& failing = owner_.failing_domains;
      if (std::find(failing.begin(), failing.end(), certificate.Domain) != failing.end()) {
        return util::Fail("cycle failed for " + certificate.Domain);
      }
      // Reached on success only: a failed domain keeps the record it came with, so after a bare
      // handshake its VendorCertificateInfo is still null.
      certificate.VendorCertificateInfo =
          std::make_shared<models::ProviderSSLInfo>(models::ProviderSSLInfo{.Id = "id-" + certificate.Domain});
      return {};
    }
    std::vector<models::DomainAction> Acted() const override { return owner_.acted; }

   private:
    ScriptedCycles& owner_;
    Strings& runs_;
  };

  std::unique_ptr<ports::CertificateLifecycle> Create() override { return std::make_unique<Cycle>(*this, full_runs); }
  std::unique_ptr<ports::CertificateLifecycle> CreateReportCycle() override {
    return std::make_unique<Cycle>(*this, report_runs);
  }
};

// Keeps a copy of the list it is given and answers with `result`, so a test can inspect the
// records after Report() returns and can make the rendering fail.
struct RecordingPresenter : ports::CertificatePresenter {
  std::vector<models::TheCertificate> presented{};
  util::Result<std::string> result = "rendered";
  util::Result<std::string> Present(const std::vector<models::TheCertificate>& certificates) override {
    presented = certificates;
    return result;
  }
};

struct KeelCertServiceTest : ::testing::Test {
  std::shared_ptr<fakes::FakeVendor> vendor = std::make_shared<fakes::FakeVendor>();
  std::shared_ptr<fakes::FakeControlPanel> panel = std::make_shared<fakes::FakeControlPanel>();
  std::shared_ptr<fakes::FakeInteractive> console = std::make_shared<fakes::FakeInteractive>();
  std::shared_ptr<ScriptedCycles> cycles = std::make_shared<ScriptedCycles>();
  std::ostringstream out;
  LogCapture log;

  // Both fakes get the same list, so the provider filters nothing out and the handshake yields
  // these domains in this order.
  void KnownDomains(const Strings& domains) {
    panel->list_user_domains.fallback = domains;
    vendor->filter_domains_with_certificates.fallback = domains;
  }
  // Builds a new service from the members as they are at the time of the call, with the budget
  // left at its default.
  std::unique_ptr<KeelCertService> Service() { return NewKeelCertService(vendor, panel, console, cycles, out); }
};

TEST_F(KeelCertServiceTest, RunWithNoDomainsLogsStartAndCompletion) {
  KnownDomains({});
  ASSERT_TRUE(Service()->RunKeelCert());
  EXPECT_THAT(cycles->full_runs, IsEmpty());
  EXPECT_THAT(log.Entries(), Contains(LogCapture::Entry(Level::Info, "Starting KeelCert process...")));
  EXPECT_THAT(log.Entries(), Contains(LogCapture::Entry(Level::Info, "KeelCert process completed successfully.")));
}

TEST_F(KeelCertServiceTest, RunGivesEveryDomainItsCycleAndReturnsTheFirstFailure) {
  KnownDomains({"a.example", "b.example", "c.example", "d.example"});
  cycles->failing_domains = {"b.example", "c.example"};

  auto run = Service()->RunKeelCert();

  ASSERT_FALSE(run);
  EXPECT_EQ(run.error().text(), "cycle failed for b.example");
  EXPECT_THAT(cycles->full_runs, ElementsAre("a.example", "b.example", "c.example", "d.example"));
  EXPECT_THAT(cycles->report_runs, IsEmpty());
  EXPECT_THAT(console->write_error.calls,
              ElementsAre("Error processing certificate for b.example: cycle failed for b.example",
                          "Error processing certificate for c.example: cycle failed for c.example"));
  // The record is logged before its cycle runs: both pointers are still nil here, although the
  // cycle of d.example succeeds and fills one in.
  EXPECT_THAT(log.Entries(), Contains(LogCapture::Entry(
                                 Level::Debug,
                                 "Processing certificate for domain: d.example "
                                 "{Domain:d.example ControlPanelCertificateInfo:<nil> VendorCertificateInfo:<nil>}")));
  EXPECT_THAT(log.Entries(), Not(Contains(LogCapture::Entry(Level::Info, "KeelCert process completed successfully."))));
  EXPECT_EQ(out.str(), "");
}

// The budget is checked between cycles and does not cut one off. At 20 minutes a cycle, a, b and c
// start at 0, 20 and 40 minutes, all below the limit of 45; c ends at 60, so d.example is not
// started. An earlier cycle failure takes precedence in the returned error, while the console
// still names the skipped domain.
TEST_F(KeelCertServiceTest, RunStartsNoCycleOnceItsBudgetIsSpent) {
  struct Case {
    const char* name;
    Strings failing;
    const char* result;
  } cases[] = {
      {"no earlier failure", {}, "run time budget of 45 minutes spent; not processed this run: d.example"},
      {"earlier failure first", {"a.example"}, "cycle failed for a.example"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs fresh recorders; reused ones would carry the runs and errors of the first
    // case into the second.
    cycles = std::make_shared<ScriptedCycles>();
    console = std::make_shared<fakes::FakeInteractive>();
    KnownDomains({"a.example", "b.example", "c.example", "d.example"});
    cycles->failing_domains = c.failing;
    // Every cycle takes 20 minutes of the clock.
    auto clock = std::make_shared<std::chrono::steady_clock::time_point>();
    // The shared pointer is captured by value, so this callback and budget.Now work on one and the
    // same time point.
    cycles->on_execute = [clock] { *clock += std::chrono::minutes(20); };
    const RunBudget budget{.Limit = std::chrono::minutes(45), .Now = [clock] { return *clock; }};

    auto run = NewKeelCertService(vendor, panel, console, cycles, out, budget)->RunKeelCert();

    ASSERT_FALSE(run);
    EXPECT_EQ(run.error().text(), c.result);
    EXPECT_THAT(cycles->full_runs, ElementsAre("a.example", "b.example", "c.example"));
    EXPECT_THAT(console->write_error.calls,
                Contains("Stopped the certificate run after 45 minutes; not processed this run: d.example"));
  }
}

TEST_F(KeelCertServiceTest, SpentBudgetIsACodedErrorNamingTheSkippedDomains) {
  KnownDomains({"a.example", "b.example"});
  auto clock = std::make_shared<std::chrono::steady_clock::time_point>();
  // One cycle takes 60 minutes, past the limit of 45, so b.example is already too late.
  cycles->on_execute = [clock] { *clock += std::chrono::hours(1); };
  const RunBudget budget{.Limit = std::chrono::minutes(45), .Now = [clock] { return *clock; }};

  auto run = NewKeelCertService(vendor, panel, console, cycles, out, budget)->RunKeelCert();

  ASSERT_FALSE(run);
  const auto* record = run.error().Find<models::Error>();
  // Ends the test if the error carries no models::Error, since the next lines dereference the
  // pointer.
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->Code, "run.budgetExhausted");
  EXPECT_EQ(record->Message, "run time budget of 45 minutes spent; not processed this run: b.example");
  EXPECT_THAT(cycles->full_runs, ElementsAre("a.example"));
}

// A stop signal during a cycle ends the run before the next domain, and names itself even
// when an earlier domain failed: whoever reads the result learns the run was cut short.
TEST_F(KeelCertServiceTest, StopSignalEndsTheRunBeforeTheNextDomain) {
  KnownDomains({"a.example", "b.example", "c.example", "d.example"});
  cycles->failing_domains = {"a.example"};
  // Set by on_execute and read by the budget. A cycle notes its domain before the callback runs,
  // so the list has size 2 while b.example is in progress; the flag then stays set.
  auto stopped = std::make_shared<bool>(false);
  // The signal arrives during the second cycle.
  cycles->on_execute = [stopped, this] { *stopped = *stopped || cycles->full_runs.size() == 2; };
  const RunBudget budget{.Stopped = [stopped]() -> util::Status {
    if (*stopped) return std::unexpected(util::Interrupted(SIGTERM));
    return {};
  }};

  auto run = NewKeelCertService(vendor, panel, console, cycles, out, budget)->RunKeelCert();

  ASSERT_FALSE(run);
  // The stop wins over the failure of a.example, the reverse of a spent budget, where the earlier
  // failure is what comes back.
  EXPECT_EQ(run.error().text(), "interrupted by SIGTERM; not processed this run: c.example d.example");
  EXPECT_THAT(cycles->full_runs, ElementsAre("a.example", "b.example"));
  EXPECT_THAT(console->write_error.calls,
              Contains("Stopped the certificate run (interrupted by SIGTERM); not processed this run: c.example "
                       "d.example"));
}

TEST_F(KeelCertServiceTest, FailedHandshakeIsReportedOnceAndReturnedUnchanged) {
  panel->list_user_domains.fallback = util::Fail("listing failed");
  RecordingPresenter presenter;
  const std::pair<const char*, std::function<util::Status(KeelCertService&)>> operations[] = {
      {"RunKeelCert", [](KeelCertService& s) { return s.RunKeelCert(); }},
      {"Report", [&presenter](KeelCertService& s) { return s.Report(presenter); }},
  };
  for (const auto& [name, operation] : operations) {
    SCOPED_TRACE(name);
    // The console is shared by both passes; without clearing it, the second would find the message
    // twice.
    console->write_error.calls.clear();
    // The temporary service lives until the end of this full expression, so the reference stays
    // valid for the whole call.
    auto result = operation(*Service());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(), "listing failed");
    EXPECT_THAT(console->write_error.calls, ElementsAre("Could not handshake with vendor and control panel"));
  }
  EXPECT_THAT(cycles->full_runs, IsEmpty());
  EXPECT_THAT(cycles->report_runs, IsEmpty());
  EXPECT_EQ(out.str(), "");
}

TEST_F(KeelCertServiceTest, ReportRunsTheReportCycleOnTheListAndPrintsOneLine) {
  KnownDomains({"a.example", "b.example"});
  RecordingPresenter presenter;

  ASSERT_TRUE(Service()->Report(presenter));

  EXPECT_THAT(cycles->report_runs, ElementsAre("a.example", "b.example"));
  EXPECT_THAT(cycles->full_runs, IsEmpty());
  // The presenter sees what the cycles filled in.
  ASSERT_EQ(presenter.presented.size(), 2u);
  EXPECT_EQ(presenter.presented[0].VendorCertificateInfo->Id, "id-a.example");
  EXPECT_EQ(presenter.presented[1].VendorCertificateInfo->Id, "id-b.example");
  // The presenter returned "rendered" without a line end; the service adds it.
  EXPECT_EQ(out.str(), "rendered\n");
  EXPECT_THAT(console->write_error.calls, IsEmpty());
  EXPECT_THAT(log.Entries(), Not(Contains(LogCapture::Entry(Level::Info, "Starting KeelCert process..."))));
}

// One broken domain must not hide the others: every domain is reported, and the failure still
// comes back for the caller to see.
TEST_F(KeelCertServiceTest, ReportShowsEveryDomainWhenACycleFailsAndStillFails) {
  KnownDomains({"a.example", "b.example", "c.example", "d.example"});
  cycles->failing_domains = {"b.example", "c.example"};
  RecordingPresenter presenter;

  auto report = Service()->Report(presenter);

  ASSERT_FALSE(report);
  EXPECT_EQ(report.error().text(), "cycle failed for b.example");
  EXPECT_THAT(cycles->report_runs, ElementsAre("a.example", "b.example", "c.example", "d.example"));
  EXPECT_THAT(console->write_error.calls,
              ElementsAre("Error processing certificate for b.example: cycle failed for b.example",
                          "Error processing certificate for c.example: cycle failed for c.example"));
  ASSERT_EQ(presenter.presented.size(), 4u);
  // d.example comes after both failures, so its filled record shows that later cycles still reach
  // the presenter. The entries of b.example and c.example have no provider record and must not be
  // dereferenced here.
  EXPECT_EQ(presenter.presented[3].VendorCertificateInfo->Id, "id-d.example");
  EXPECT_EQ(out.str(), "rendered\n");
}

TEST_F(KeelCertServiceTest, ReportPrintsNothingWhenThePresenterFails) {
  KnownDomains({"a.example"});
  RecordingPresenter presenter;
  presenter.result = util::Fail("cannot render");

  auto report = Service()->Report(presenter);

  ASSERT_FALSE(report);
  EXPECT_EQ(report.error().text(), "cannot render");
  // The cycle succeeds, so this line stems from the presenter alone. The prefix is for the
  // console; the returned error keeps the presenter's own text.
  EXPECT_THAT(console->write_error.calls, ElementsAre("Could not present certificate: cannot render"));
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace core::services
