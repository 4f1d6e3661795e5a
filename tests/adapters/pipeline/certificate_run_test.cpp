// The pipeline as the certificate run and the report drive it: the real cycle factory and
// presenter over scripted ports.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "adapters/certificate_presenter/inline_json.hpp"
#include "adapters/pipeline/cycles.hpp"
#include "adapters/pipeline/debug_step.hpp"
#include "adapters/pipeline/records.hpp"
#include "core/services/keelcert.hpp"
#include "fakes/fake_control_panel.hpp"
#include "fakes/fake_interactive.hpp"
#include "fakes/fake_vendor.hpp"
#include "support/log_capture.hpp"
#include "util/json.hpp"

namespace adapters::pipeline {
namespace {

using pipeline_test::At;
using pipeline_test::Panel;
using pipeline_test::Provider;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Strings = std::vector<std::string>;

// Holds the scripted ports, the real cycle factory and the recorded results that the tests share.
// SetUp joins the journals and builds the factory, a test then scripts answers and runs either the
// whole service or a single cycle. Calls to the ports land in one journal, probes in probed,
// report text in out and log lines in log. These grow over a test, so one that runs several passes
// either clears them or counts on from the earlier total.
struct CertificateRunTest : ::testing::Test {
  std::shared_ptr<fakes::FakeVendor> vendor = std::make_shared<fakes::FakeVendor>();
  std::shared_ptr<fakes::FakeControlPanel> panel = std::make_shared<fakes::FakeControlPanel>();
  std::shared_ptr<fakes::FakeInteractive> console = std::make_shared<fakes::FakeInteractive>();
  // Answers for the redirect probe, used up from the front, one for each probed domain. In these
  // tests true leads to the redirect being enabled and false leaves the site alone.
  std::deque<util::Result<bool>> probe_answers;
  Strings probed;
  std::shared_ptr<CertificateLifecycleFactory> factory;
  std::ostringstream out;
  testing_support::LogCapture log;

  void SetUp() override {
    InitDefaultDebugStep();
    // With one journal for both fakes the tests can check the order of calls between vendor and
    // panel, not just within each.
    panel->journal = vendor->journal;
    factory = NewCertificateLifecycleFactory(vendor, panel, [this](const std::string& domain) {
      probed.push_back(domain);
      // An empty queue answers false, so a test that scripts no probe gets no redirect. The front
      // is copied before it is popped.
      util::Result<bool> answer = probe_answers.empty() ? util::Result<bool>(false) : probe_answers.front();
      if (!probe_answers.empty()) probe_answers.pop_front();
      return answer;
    });
  }
  // Builds a new service on each call over the same fakes and factory. A second pass thus carries
  // over nothing from the first service, only what the fakes recorded.
  std::unique_ptr<core::services::KeelCertService> Service() {
    return core::services::NewKeelCertService(vendor, panel, console, factory, out);
  }
  // The panel lists the domains and the vendor's filter lets all of them through, so each one
  // reaches the cycle.
  void KnownDomains(const Strings& domains) {
    panel->list_user_domains.fallback = domains;
    vendor->filter_domains_with_certificates.fallback = domains;
  }
};

TEST_F(CertificateRunTest, OnePassTakesADomainFromSigningRequestToInstalledAndTheNextPassDoesNothing) {
  const auto expires = At("2027-06-01T00:00:00Z");
  const std::string bundle = "-----BEGIN CERTIFICATE-----\nNEW\n-----END CERTIFICATE-----";
  KnownDomains({"a.example"});
  // First pass: the provider awaits a request; the panel serves an older certificate.
  vendor->check_certificate_status.queued = {Provider("Awaiting CSR", "", {}, "cert-1")};
  panel->inspect_domain_certificate.queued = {Panel("old-modulus", At("2026-12-31T00:00:00Z"))};
  panel->create_single_domain_csr.fallback = "CSR";
  vendor->request_certificate.fallback = Provider("Awaiting Challenges Installation", "", {}, "cert-1");
  vendor->request_certificate_activation_codes.fallback =
      std::vector<fakes::ChallengeRef>{std::make_shared<const core::models::ActivationChallenge>(
          core::models::ActivationChallenge{.Id = "ch-1", .Method = "HTTP", .Label = "/x.txt", .Code = "c"})};
  vendor->confirm_certificate_activation_codes_installed.fallback =
      Provider("Certificate Issued", "new-modulus", expires, "cert-1");
  // The line breaks around the bundle are there on purpose: the panel must receive the trimmed
  // text, as checked below.
  vendor->get_pem.fallback = std::make_shared<const core::models::PEM>(core::models::PEM{"\n" + bundle + "\n"});
  panel->install_pem_on_domain.fallback = "panel-cert-9";
  vendor->confirm_certificate_installation.fallback = Provider("Certificate Issued", "new-modulus", expires, "cert-1");
  probe_answers = {true};

  ASSERT_TRUE(Service()->RunKeelCert());

  // The order matters beyond the test: the challenge must be published before it is confirmed, and
  // the certificate installed before the vendor hears of it and the redirect is turned on.
  EXPECT_THAT(*vendor->journal,
              ElementsAre("ControlPanel.ListUserDomains", "Vendor.FilterDomainsWithCertificates",
                          "Vendor.CheckCertificateStatus", "ControlPanel.InspectDomainCertificate",
                          "ControlPanel.CreateSingleDomainCSR", "Vendor.RequestCertificate",
                          "Vendor.RequestCertificateActivationCodes", "ControlPanel.ActivateCertificateForDomain",
                          "Vendor.ConfirmCertificateActivationCodesInstalled", "Vendor.GetPEM",
                          "ControlPanel.InstallPemOnDomain", "Vendor.ConfirmCertificateInstallation",
                          "ControlPanel.RedirectInPlace", "ControlPanel.EnableRedirect"));
  const auto& subject = *panel->create_single_domain_csr.calls.at(0).second;
  EXPECT_EQ(subject.Country, "US");
  EXPECT_EQ(subject.Locality, "San Francisco");
  EXPECT_EQ(subject.Organization, "Some Fake Inc");  // the fixed subject, placeholder name included
  EXPECT_EQ(subject.StateOrProvince, "California");
  // The request carries the id of the vendor's record together with the signing request the panel
  // produced.
  EXPECT_THAT(vendor->request_certificate.calls, ElementsAre(std::pair<std::string, std::string>("cert-1", "CSR")));
  EXPECT_THAT(panel->install_pem_on_domain.calls,
              ElementsAre(std::pair<std::string, std::string>("a.example", bundle)));
  EXPECT_THAT(panel->enable_redirect.calls, ElementsAre("a.example"));

  // Second pass: the panel now holds the same key and expiry, and the site redirects.
  vendor->journal->clear();
  vendor->check_certificate_status.queued = {Provider("Certificate Issued", "new-modulus", expires, "cert-1")};
  // Modulus and expiry now match the vendor's record, so nothing is fetched or installed again.
  panel->inspect_domain_certificate.queued = {Panel("new-modulus", expires)};

  ASSERT_TRUE(Service()->RunKeelCert());

  // What remains are reading calls. The probe queue is empty and answers false, so the redirect is
  // not enabled again.
  EXPECT_THAT(*vendor->journal, ElementsAre("ControlPanel.ListUserDomains", "Vendor.FilterDomainsWithCertificates",
                                            "Vendor.CheckCertificateStatus", "ControlPanel.InspectDomainCertificate",
                                            "ControlPanel.RedirectInPlace"));
  EXPECT_THAT(probed, ElementsAre("a.example", "a.example"));
  EXPECT_THAT(console->write_error.calls, IsEmpty());
}

TEST_F(CertificateRunTest, AProbeFailureSkipsTheRedirectAndTheRunGoesOn) {
  KnownDomains({"a.example", "b.example"});
  // A failed order gives the certificate steps nothing to do, which leaves the redirect as the
  // only change these two domains can see.
  vendor->check_certificate_status.fallback = Provider("Order Failed");
  panel->inspect_domain_certificate.fallback = Panel("abc");
  // The domains are handled in list order, so a.example gets the error and b.example the true. The
  // error must neither fail the run nor keep b.example from its redirect.
  probe_answers = {util::Fail("Get \"http://a.example\": SSL certificate problem"), true};

  ASSERT_TRUE(Service()->RunKeelCert());
  EXPECT_THAT(panel->enable_redirect.calls, ElementsAre("b.example"));
  EXPECT_THAT(probed, ElementsAre("a.example", "b.example"));
}

TEST_F(CertificateRunTest, TheReportCycleOnlyReadsWhateverTheProviderState) {
  // In the full cycle the first three states can lead to requests, activation or installation. The
  // report cycle must stop after gathering in all of them.
  const char* states[] = {"Awaiting CSR", "Awaiting Challenges Installation", "Certificate Issued", "Order Failed"};
  for (const char* state : states) {
    SCOPED_TRACE(state);
    vendor->journal->clear();
    // The moduli differ, so an install step would have a reason to act if the report cycle
    // contained one.
    vendor->check_certificate_status.fallback = Provider(state, "new");
    panel->inspect_domain_certificate.fallback = Panel("old");
    // A probe would be answered with true and could set off a redirect, so the empty list after
    // the loop shows that none was made.
    probe_answers = {true};
    core::models::TheCertificate certificate{.Domain = "a.example"};

    ASSERT_TRUE(factory->CreateReportCycle()->Execute(certificate));

    EXPECT_THAT(*vendor->journal,
                ElementsAre("Vendor.CheckCertificateStatus", "ControlPanel.InspectDomainCertificate"));
    EXPECT_NE(certificate.VendorCertificateInfo, nullptr);
    EXPECT_NE(certificate.ControlPanelCertificateInfo, nullptr);
  }
  EXPECT_THAT(probed, IsEmpty());
}

TEST_F(CertificateRunTest, ReportPrintsBothRecordsOfEveryDomainInTheHandshakesOrder) {
  // The names are deliberately not in alphabetical order, so a report that sorted them would fail.
  KnownDomains({"b.example", "a.example"});
  // Queued answers go out in call order: the first vendor and panel records belong to b.example,
  // the second ones to a.example.
  vendor->check_certificate_status.queued = {Provider("Order Failed", "m1", {}, "id-b"),
                                             Provider("Certificate Issued", "m2", {}, "id-a")};
  panel->inspect_domain_certificate.queued = {Panel("p1"), Panel("p2")};
  certificate_presenter::InlineJSONPresenter presenter;

  ASSERT_TRUE(Service()->Report(presenter));

  const std::string output = out.str();
  ASSERT_FALSE(output.empty());
  // The first line break must be the last character, which rules out breaks inside the JSON as
  // well as a missing one at the end.
  EXPECT_EQ(output.find('\n'), output.size() - 1);  // one line
  auto report = util::json::Json::parse(output);
  ASSERT_EQ(report.size(), 2u);
  EXPECT_EQ(report[0]["domain"], "b.example");
  EXPECT_EQ(report[0]["providerCertificateInfo"]["id"], "id-b");
  EXPECT_EQ(report[0]["panelCertificateInfo"]["modulusSha1"], "p1");
  EXPECT_EQ(report[1]["domain"], "a.example");
  EXPECT_EQ(report[1]["providerCertificateInfo"]["id"], "id-a");
  EXPECT_EQ(report[1]["panelCertificateInfo"]["modulusSha1"], "p2");
  // Reporting must not change the panel, even though the second domain's moduli differ and its
  // certificate is issued.
  EXPECT_THAT(panel->install_pem_on_domain.calls, IsEmpty());
}

// A domain already served with its issued certificate: the full cycle only gathers data, looks
// for the redirect rule and probes, and logs the record after activation, install and redirect; the report cycle only
// gathers and logs it once.
TEST_F(CertificateRunTest, CyclesGatherDataAndLogTheRecordAtTheirDebugSlots) {
  const auto expires = At("2027-06-01T00:00:00Z");
  vendor->check_certificate_status.fallback = Provider("Certificate Issued", "m", expires);
  panel->inspect_domain_certificate.fallback = Panel("m", expires);
  // Counts over the whole log so far, which is not cleared between the two cycles below.
  const auto debug_lines = [this] {
    std::size_t count = 0;
    for (const std::string& entry : log.Entries()) {
      if (entry.find("Debug step for certificateDomain: a.example") != std::string::npos) ++count;
    }
    return count;
  };
  const Strings gathered{"Vendor.CheckCertificateStatus", "ControlPanel.InspectDomainCertificate"};

  core::models::TheCertificate certificate{.Domain = "a.example"};
  ASSERT_TRUE(factory->Create()->Execute(certificate));
  Strings gathered_and_rule_looked_for = gathered;
  gathered_and_rule_looked_for.push_back("ControlPanel.RedirectInPlace");
  // The panel already serves the issued certificate, so beyond gathering only the check for an
  // existing redirect rule is journaled. The probe goes through the lambda and not through a port,
  // so it shows up in probed instead.
  EXPECT_EQ(*vendor->journal, gathered_and_rule_looked_for);
  EXPECT_THAT(probed, ElementsAre("a.example"));
  EXPECT_EQ(debug_lines(), 3u);

  vendor->journal->clear();
  probed.clear();
  // A new certificate without records makes the report cycle gather for itself instead of finding
  // what the full cycle left.
  core::models::TheCertificate reported{.Domain = "a.example"};
  ASSERT_TRUE(factory->CreateReportCycle()->Execute(reported));
  EXPECT_EQ(*vendor->journal, gathered);
  EXPECT_THAT(probed, IsEmpty());
  // The count runs on: three lines from the full cycle and one from the report cycle make four.
  EXPECT_EQ(debug_lines(), 4u);
}

}  // namespace
}  // namespace adapters::pipeline
