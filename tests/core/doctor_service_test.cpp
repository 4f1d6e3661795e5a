/*
 * Runs the whole DoctorService against fakes and checks which checks it performs, in what order,
 * and where it stops. World sets up an account in which everything passes; a test spoils one part
 * of it, calls Run, and compares the resulting Diagnosis. The account-wide checks and the findings
 * of each domain are turned into short strings by Codes, so one comparison covers the sequence and
 * the results. The recorded calls show what was left alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/services/doctor.hpp"
#include "fakes/fake_control_panel.hpp"
#include "fakes/fake_doctor_probes.hpp"
#include "fakes/fake_vendor.hpp"

namespace core::services {
namespace {

using models::Finding;

// Unlike a list of failures alone, this also shows the checks that passed, so one that was skipped
// is noticed. A passed check gives "cron=ok", a failed one "panel=panel.unreachable".
std::vector<std::string> Codes(const std::vector<Finding>& findings) {
  std::vector<std::string> out;
  for (const Finding& finding : findings) out.push_back(finding.Check + "=" + (finding.Passed ? "ok" : finding.Code));
  return out;
}

// The tests compare the modulus given here with the one on the panel and the one served, so an
// order meant to be healthy has to carry "m1".
std::shared_ptr<const models::ProviderSSLInfo> Order(const char* state, const char* modulus) {
  return std::make_shared<const models::ProviderSSLInfo>(
      models::ProviderSSLInfo{.State = state, .ModulusSha1 = modulus});
}

// A healthy account: three domains, two ordered and issued, every probe answering well.
struct World {
  World() {
    probes->credentials = {.Path = "/home/u/.keelcert-agent/manager.json",
                           .Exists = true,
                           .Mode = 0600,
                           .VendorUrl = "https://provider.test/api",
                           .VendorToken = "tok",
                           .PanelCredential = ""};
    // The probes hand out the same fake objects that World keeps, so a test can still change panel
    // or vendor after construction and the service will see it.
    probes->panel = std::static_pointer_cast<ports::ControlPanel>(panel);
    probes->vendor = std::static_pointer_cast<ports::Vendor>(vendor);
    // A start followed by a success, which makes lastRun pass when there is no status file to take
    // precedence.
    probes->runLog = std::string(
        "time=\"2026-12-15T10:30:00Z\" level=info msg=\"Starting KeelCert process...\"\n"
        "time=\"2026-12-15T10:30:09Z\" level=info msg=\"KeelCert process completed "
        "successfully.\"\n");
    panel->name.fallback = "cpanel";
    // The order matters: tests refer to a.test, b.test and c.test as Domains[0], Domains[1] and
    // Domains[2].
    panel->list_user_domains.fallback = std::vector<std::string>{"a.test", "b.test", "c.test"};
    panel->list_jobs.fallback = std::vector<std::string>{"30 * * * * " + probes->executable + " cron"};
    panel->document_root.fallback = std::string("/home/u/public_html");
    panel->inspect_domain_certificate.fallback =
        std::make_shared<const models::ControlPanelSSLInfo>(models::ControlPanelSSLInfo{.ModulusSha1 = "m1"});
    // Leaving out b.test makes it the domain without an order. The loop below sets no probe
    // answers for it either, as it must not be probed.
    vendor->filter_domains_with_certificates.fallback = std::vector<std::string>{"a.test", "c.test"};
    vendor->check_certificate_status.fallback = Order(models::kStateCertificateIssued, "m1");
    for (const char* domain : {"a.test", "c.test"}) {
      probes->names[domain] = {.Addresses = {"127.0.0.1"}, .Local = true};
      probes->validations[domain] = {.Status = 200, .ContentMatched = true};
      probes->served[domain] =
          ports::ServedCertificate{.Subject = std::string("CN=") + domain,
                                   .NotAfter = util::Instant::FromUnix(probes->now.UnixSeconds() + 60 * 24 * 3600),
                                   .ModulusSha1 = "m1"};
      probes->redirects[domain] = false;
    }
  }

  // Creates a new service each time. Changes to the fakes have to be made before this call to have
  // an effect on the diagnosis.
  models::Diagnosis Run() { return DoctorService(probes).Run(); }

  std::shared_ptr<fakes::FakeDoctorProbes> probes = std::make_shared<fakes::FakeDoctorProbes>();
  std::shared_ptr<fakes::FakeControlPanel> panel = std::make_shared<fakes::FakeControlPanel>();
  std::shared_ptr<fakes::FakeVendor> vendor = std::make_shared<fakes::FakeVendor>();
};

TEST(DoctorService, AHealthyAccountPassesAndOnlyReadsFromPanelAndProvider) {
  World w;
  const models::Diagnosis diagnosis = w.Run();
  EXPECT_TRUE(diagnosis.Passed());
  EXPECT_EQ(Codes(diagnosis.Checks),
            (std::vector<std::string>{"credentials=ok", "panel=ok", "cron=ok", "provider=ok", "lastRun=ok"}));
  ASSERT_EQ(diagnosis.Domains.size(), 3u);
  EXPECT_EQ(Codes(diagnosis.Domains[0].Findings),
            (std::vector<std::string>{"dns=ok", "validation=ok", "certificate=ok", "expiry=ok", "redirect=ok"}));
  EXPECT_FALSE(diagnosis.Domains[1].HasOrder);
  EXPECT_TRUE(diagnosis.Domains[1].Findings.empty());
  for (const std::string& call : w.probes->probed()) EXPECT_EQ(call.find("b.test"), std::string::npos) << call;

  // A list of permitted calls, not of required ones. A new read in the service must be added here,
  // while a call that installs, orders or deletes something must not be.
  const std::vector<std::string> reads = {"ControlPanel.Connect",
                                          "ControlPanel.Name",
                                          "ControlPanel.ListUserDomains",
                                          "ControlPanel.ListJobs",
                                          "ControlPanel.DocumentRoot",
                                          "ControlPanel.InspectDomainCertificate",
                                          "ControlPanel.Disconnect",
                                          "Vendor.Connect",
                                          "Vendor.FilterDomainsWithCertificates",
                                          "Vendor.CheckCertificateStatus",
                                          "Vendor.Disconnect"};
  // World does not join the journals as the connection tests do, so the two are searched one after
  // the other and the order between panel and provider is not checked.
  for (const auto& journal : {w.panel->journal, w.vendor->journal}) {
    for (const std::string& call : *journal) {
      EXPECT_NE(std::ranges::find(reads, call), reads.end()) << call << " may change something";
    }
  }
}

// The status file is the run's own word; the log, which rotates, counts only without it.
TEST(DoctorService, TheLastRunComesFromTheStatusFileBeforeTheLog) {
  // The log in World always reports a success, so a row that expects anything else proves that the
  // log was not used. That includes an unreadable status file, which is reported and does not fall
  // back to the log.
  struct Case {
    const char* name;
    util::Result<std::optional<models::RunStatus>> status;
    const char* last_run;
  } cases[] = {
      {"no status file: the log's success", std::optional<models::RunStatus>(), "lastRun=ok"},
      {"a failed run over the log's success",
       std::optional(models::RunStatus{.Outcome = models::RunOutcome::Failed, .Failure = models::Error{"x", ""}}),
       "lastRun=lastRun.failed"},
      {"a status file that cannot be read", util::Fail("bad JSON"), "lastRun=lastRun.unreadable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    w.probes->runStatus = c.status;
    const models::Diagnosis diagnosis = w.Run();
    // lastRun is the final account-wide check, so back() finds it whatever came before.
    EXPECT_EQ(Codes(diagnosis.Checks).back(), c.last_run);
  }
}

// Unusable credentials skip panel, cron and provider. A panel that is missing or silent skips cron
// and provider, while a refused token comes after both panel and cron have passed. The last run
// depends on none of these and is reported in every case, but no domain is examined.
TEST(DoctorService, ABranchStopsWhereLaterChecksWouldMeanNothing) {
  struct Case {
    const char* name;
    std::function<void(World&)> breakIt;
    std::vector<std::string> checks;
  };
  const Case cases[] = {
      {"no panel",
       [](World& t) { t.probes->panel = std::shared_ptr<ports::ControlPanel>(); },
       {"credentials=ok", "panel=panel.notDetected", "lastRun=ok"}},
      {"panel does not answer",
       [](World& t) { t.panel->connect.fallback = util::Fail("failed to connect to cPanel"); },
       {"credentials=ok", "panel=panel.unreachable", "lastRun=ok"}},
      {"token refused",
       [](World& t) { t.vendor->filter_domains_with_certificates.fallback = util::Fail("request failed: no"); },
       {"credentials=ok", "panel=ok", "cron=ok", "provider=provider.tokenRejected", "lastRun=ok"}},
      {"not registered",
       [](World& t) { t.probes->credentials.VendorToken.clear(); },
       {"credentials=config.notRegistered", "lastRun=ok"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    c.breakIt(w);
    const models::Diagnosis diagnosis = w.Run();
    EXPECT_EQ(Codes(diagnosis.Checks), c.checks);
    EXPECT_TRUE(diagnosis.Domains.empty());
  }
}

// When the name leads to another machine, the answers to later probes would describe that machine,
// so the dns finding must be the only one.
TEST(DoctorService, ADomainElsewhereIsNotProbedFurther) {
  World w;
  w.probes->names["a.test"] = {.Addresses = {"192.0.2.7"}, .Local = false};
  const models::Diagnosis diagnosis = w.Run();
  EXPECT_FALSE(diagnosis.Passed());
  EXPECT_EQ(Codes(diagnosis.Domains[0].Findings), (std::vector<std::string>{"dns=dns.notHere"}));
  // The calls are matched together with the domain name because c.test is still healthy and is
  // probed as usual.
  for (const std::string& call : w.probes->probed()) {
    EXPECT_FALSE(call.starts_with("ProbeValidation a.test") || call.starts_with("FetchServedCertificate a.test"))
        << call;
  }
}

TEST(DoctorService, AnOrderNotYetIssuedIsStillProbedForValidation) {
  World w;
  // The queued answers are used in turn, the first for a.test and the second for c.test. No status
  // is asked for b.test, which has no order, so it takes none from the queue.
  w.vendor->check_certificate_status.queued = {Order(models::kStateCertificateIssued, "m1"),
                                               Order(models::kStateAwaitingChallenges, "")};
  w.probes->validations["c.test"] = {.Status = 403};
  const models::Diagnosis diagnosis = w.Run();
  // An order finding appears only when something is wrong with the order; the healthy run has
  // none. The certificate, expiry and redirect checks are absent here, but validation is still
  // probed, since a blocked challenge can be what holds the order up.
  EXPECT_EQ(Codes(diagnosis.Domains[2].Findings),
            (std::vector<std::string>{"order=order.notIssued", "dns=ok", "validation=validation.blocked"}));
  EXPECT_EQ(diagnosis.Domains[2].DocumentRoot, "/home/u/public_html");
}

}  // namespace
}  // namespace core::services
