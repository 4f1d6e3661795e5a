/*
 * Checks the pipeline step that gets a certificate's activation challenges from the vendor,
 * publishes them one by one through the panel and asks the vendor to confirm each. The first
 * confirmed challenge ends the loop, and the record returned with it replaces the one in the
 * certificate. A failed publication or confirmation is logged at debug level and the next
 * challenge is tried; the step fails only when none gets through or the list cannot be fetched.
 * The fakes answer from their queue first and then from their fallback.
 */
#include "adapters/pipeline/activate.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "adapters/pipeline/records.hpp"
#include "fakes/fake_control_panel.hpp"
#include "fakes/fake_vendor.hpp"
#include "support/log_capture.hpp"

namespace adapters::pipeline {
namespace {

using pipeline_test::Provider;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing_support::LogCapture;
using util::Level;
using Ids = std::pair<std::string, std::string>;

// Label and code are derived from the id, so the log lines can be predicted: "c1" gives the label
// /.well-known/pki-validation/c1.txt and the code code-c1.
fakes::ChallengeRef Challenge(std::string id, std::string method) {
  return std::make_shared<const core::models::ActivationChallenge>(
      core::models::ActivationChallenge{.Id = id,
                                        .Method = std::move(method),
                                        .Label = "/.well-known/pki-validation/" + id + ".txt",
                                        .Code = "code-" + id});
}

struct ActivateTest : ::testing::Test {
  std::shared_ptr<fakes::FakeVendor> vendor = std::make_shared<fakes::FakeVendor>();
  std::shared_ptr<fakes::FakeControlPanel> panel = std::make_shared<fakes::FakeControlPanel>();
  // Members are initialized in declaration order, so vendor and panel have to stand before the
  // step that is built from them.
  SetupActivationCodes step{vendor, panel};
  core::models::TheCertificate certificate{
      .Domain = "a.example", .VendorCertificateInfo = Provider("Awaiting Challenges Installation", "", {}, "cert-7")};
  LogCapture log;

  // Lists the ids in the order the panel was asked to publish them, failed attempts included, and
  // checks along the way that each call named the certificate's domain. It reads the current panel
  // member, so a test that replaces the panel sees only the new one's calls.
  std::vector<std::string> PublishedIds() const {
    std::vector<std::string> ids;
    for (const auto& [domain, challenge] : panel->activate_certificate_for_domain.calls) {
      EXPECT_EQ(domain, "a.example");
      ids.push_back(challenge->Id);
    }
    return ids;
  }
};

TEST_F(ActivateTest, PassesOverAFailingChallengeAndTakesTheRecordOfTheFirstConfirmedOne) {
  vendor->request_certificate_activation_codes.fallback =
      std::vector{Challenge("c1", "DNS"), Challenge("c2", "HTTP"), Challenge("c3", "HTTP")};
  // The single queued failure is used up by c1. The call for c2 falls through to the default
  // answer and succeeds.
  panel->activate_certificate_for_domain.queued = {util::Fail("unsupported activation method DNS")};
  const auto issued = Provider("Certificate Issued", "", {}, "cert-7");
  vendor->confirm_certificate_activation_codes_installed.fallback = issued;

  ASSERT_TRUE(step.Execute(certificate));

  EXPECT_THAT(vendor->request_certificate_activation_codes.calls, ElementsAre("cert-7"));
  EXPECT_THAT(PublishedIds(), ElementsAre("c1", "c2"));  // c3 is neither published nor confirmed
  // c1 was not published, so the vendor must not be asked to confirm it.
  EXPECT_THAT(vendor->confirm_certificate_activation_codes_installed.calls, ElementsAre(Ids("cert-7", "c2")));
  // Compares pointers, so the certificate must hold the very record the vendor returned and not an
  // equal copy.
  EXPECT_EQ(certificate.VendorCertificateInfo, issued);
  // "lavel" is the fixed wording of this line; it must not be corrected.
  EXPECT_THAT(log.Entries(),
              ElementsAre(LogCapture::Entry(Level::Debug,
                                            "Setting activation lavel /.well-known/pki-validation/c1.txt code code-c1 "
                                            "for domain a.example"),
                          LogCapture::Entry(Level::Debug,
                                            "Failed to activate certificate for domain a.example: "
                                            "unsupported activation method DNS"),
                          LogCapture::Entry(Level::Debug,
                                            "Setting activation lavel /.well-known/pki-validation/c2.txt code code-c2 "
                                            "for domain a.example")));
}

TEST_F(ActivateTest, ToleratesAFailedConfirmationAndTriesTheNextChallenge) {
  vendor->request_certificate_activation_codes.fallback = std::vector{Challenge("c1", "HTTP"), Challenge("c2", "HTTP")};
  const auto answer = Provider("Awaiting Challenges Installation", "", {}, "cert-7");
  // The first confirmation fails and the second returns a record. That record still awaits its
  // challenges, which shows that an answered confirmation counts as success whatever state it
  // reports.
  vendor->confirm_certificate_activation_codes_installed.queued = {util::Fail("failed to confirm: 409"), answer};

  ASSERT_TRUE(step.Execute(certificate));
  EXPECT_THAT(PublishedIds(), ElementsAre("c1", "c2"));
  EXPECT_EQ(certificate.VendorCertificateInfo, answer);
  EXPECT_THAT(log.Entries(), Contains(LogCapture::Entry(Level::Debug,
                                                        "Failed to confirm activation codes for domain a.example: "
                                                        "failed to confirm: 409")));
}

TEST_F(ActivateTest, FailsWhenNoChallengeGetsThroughAndKeepsTheRecord) {
  struct Case {
    const char* name;
    // An empty list is a failure too, with the same message as a list in which no challenge
    // worked.
    std::vector<fakes::ChallengeRef> challenges;
    bool panel_fails;
    std::vector<std::string> published;
  } cases[] = {
      {"empty list", {}, false, {}},
      {"every publication fails", {Challenge("c1", "DNS"), Challenge("c2", "DNS")}, true, {"c1", "c2"}},
      // The published files stay on the panel; nothing removes them.
      {"every confirmation fails", {Challenge("c1", "HTTP"), Challenge("c2", "HTTP")}, false, {"c1", "c2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // New fakes for each row start with no recorded calls, so the published ids of one row do not
    // add to the next.
    vendor = std::make_shared<fakes::FakeVendor>();
    panel = std::make_shared<fakes::FakeControlPanel>();
    // The fixture's own step still holds the fakes it was built with, so the replaced ones need a
    // step of their own.
    SetupActivationCodes fresh{vendor, panel};
    vendor->request_certificate_activation_codes.fallback = c.challenges;
    if (c.panel_fails) panel->activate_certificate_for_domain.fallback = util::Fail("unsupported");
    // Set for all rows but reached only where a publication succeeds, as in the last one.
    vendor->confirm_certificate_activation_codes_installed.fallback = util::Fail("rejected");
    const auto before = certificate.VendorCertificateInfo;

    auto result = fresh.Execute(certificate);

    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(), "Failed to activate certificate for domain a.example");
    EXPECT_THAT(PublishedIds(), ::testing::ContainerEq(c.published));
    // A failed run must leave the earlier record in place, because it still carries the vendor's
    // id for the certificate.
    EXPECT_EQ(certificate.VendorCertificateInfo, before);
  }
}

TEST_F(ActivateTest, FailureToGetTheChallengesIsReturnedUnchanged) {
  vendor->request_certificate_activation_codes.fallback = util::Fail("failed to get activation codes: 500");
  auto result = step.Execute(certificate);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(), "failed to get activation codes: 500");
  // The panel's journal is not shared with the vendor's in this fixture, so empty means that the
  // panel was not called at all.
  EXPECT_THAT(*panel->journal, IsEmpty());
}

// Thousands of challenges whose confirmation fails kept one domain busy for minutes and left a
// file behind for each: a few are tried per run, and each one not accepted is taken back.
TEST_F(ActivateTest, TriesABoundedNumberOfChallengesAndTakesBackTheFilesOfFailedOnes) {
  std::vector<fakes::ChallengeRef> many;
  // The list is far longer than the limit, so a step that tried them all would show up clearly in
  // the published ids.
  for (int i = 0; i < 5000; ++i) many.push_back(Challenge("c" + std::to_string(i), "HTTP"));
  vendor->request_certificate_activation_codes.fallback = many;
  vendor->confirm_certificate_activation_codes_installed.fallback = util::Fail("failed to confirm: 409");

  const auto done = step.Execute(certificate);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().text(), "Failed to activate certificate for domain a.example");
  // Five challenges are tried, taken from the front of the list in the order the vendor gave them.
  EXPECT_THAT(PublishedIds(), ElementsAre("c0", "c1", "c2", "c3", "c4"));
  std::vector<std::string> taken_back;
  for (const auto& [domain, challenge] : panel->deactivate_certificate_for_domain.calls) {
    taken_back.push_back(challenge->Id);
  }
  // Each published challenge is withdrawn once its confirmation has failed, in the same order, so
  // no id is missing or repeated.
  EXPECT_THAT(taken_back, ElementsAre("c0", "c1", "c2", "c3", "c4"));
}

}  // namespace
}  // namespace adapters::pipeline
