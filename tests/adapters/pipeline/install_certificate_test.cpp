#include "adapters/pipeline/install_certificate.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "adapters/pipeline/records.hpp"
#include "fakes/fake_control_panel.hpp"
#include "fakes/fake_vendor.hpp"
#include "support/log_capture.hpp"

namespace adapters::pipeline {
namespace {

using pipeline_test::At;
using pipeline_test::Panel;
using pipeline_test::Provider;
using ::testing::ContainerEq;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testing_support::LogCapture;
using util::Level;
using Strings = std::vector<std::string>;

constexpr const char* kIssued = "Certificate Issued";

struct InstallTest : ::testing::Test {
  std::shared_ptr<fakes::FakeVendor> vendor = std::make_shared<fakes::FakeVendor>();
  std::shared_ptr<fakes::FakeControlPanel> panel = std::make_shared<fakes::FakeControlPanel>();
  PoolAndInstallCertificate step{vendor, panel};

  Strings DebugLines(const Strings& messages) {
    Strings lines;
    for (const auto& message : messages) lines.push_back(LogCapture::Entry(Level::Debug, message));
    return lines;
  }
};

template <class Info>
std::shared_ptr<const Info> Serial(std::shared_ptr<const Info> info, std::string serial) {
  auto copy = std::make_shared<Info>(*info);
  copy->SerialNumber = std::move(serial);
  return copy;
}

TEST_F(InstallTest, DecisionTable) {
  const auto noon = At("2027-01-01T12:00:00Z");
  const std::string exist = "Control Panel Certificate Exist a.example";
  struct Case {
    const char* name;
    std::shared_ptr<const core::models::ProviderSSLInfo> provider;
    std::shared_ptr<const core::models::ControlPanelSSLInfo> installed;
    bool installs;
    Strings messages;
  } cases[] = {
      {"no provider record",
       nullptr,
       Panel("abc", noon),
       false,
       {"Vendor Certificate Info is nil for domain a.example"}},
      {"not issued yet",
       Provider("Awaiting CSR", "abc", noon),
       nullptr,
       false,
       {"Vendor Certificate State is Awaiting CSR for domain a.example"}},
      {"nothing on the panel", Provider(kIssued, "abc", noon), nullptr, true, {}},
      {"other key, panel expires later",
       Provider(kIssued, "abc", noon),
       Panel("def", At("2030-01-01T00:00:00Z")),
       true,
       {exist, "Modulus SHA1 is not equal for domain a.example"}},
      // An EC key has no digest at the provider: an empty one differs from nothing, and the
      // certificate's serial and expiry decide instead.
      {"empty provider digest, same expiry",
       Provider(kIssued, "", noon),
       Panel("abc", noon),
       false,
       {exist, "Control Panel Certificate is up to date for domain a.example"}},
      {"no digest on either side, same serial",
       Serial(Provider(kIssued, "", noon), "0a1b"),
       Serial(Panel("", noon), "0A1B"),
       false,
       {exist, "Control Panel Certificate is up to date for domain a.example"}},
      {"no digest, another serial",
       Serial(Provider(kIssued, "", noon), "0a1b"),
       Serial(Panel("abc", At("2030-01-01T00:00:00Z")), "ffff"),
       true,
       {exist, "Serial number is not equal for domain a.example"}},
      {"empty panel digest, provider later",
       Provider(kIssued, "abc", At("2027-02-01T00:00:00Z")),
       Panel("", noon),
       true,
       {exist, "Vendor Certificate expires after Control Panel Certificate for domain a.example"}},
      {"modulus differs in letter case only",
       Provider(kIssued, "ABC", noon),
       Panel("abc", noon),
       true,
       {exist, "Modulus SHA1 is not equal for domain a.example"}},
      {"same key, provider one second later",
       Provider(kIssued, "abc", At("2027-01-01T12:00:01Z")),
       Panel("abc", noon),
       true,
       {exist, "Vendor Certificate expires after Control Panel Certificate for domain a.example"}},
      {"same key, later in another zone",
       Provider(kIssued, "abc", At("2027-01-01T14:00:01+02:00")),
       Panel("abc", noon),
       true,
       {exist, "Vendor Certificate expires after Control Panel Certificate for domain a.example"}},
      {"same key, same instant in another zone",
       Provider(kIssued, "abc", At("2027-01-01T13:00:00+01:00")),
       Panel("abc", noon),
       false,
       {exist, "Control Panel Certificate is up to date for domain a.example"}},
      {"same key, provider earlier",
       Provider(kIssued, "abc", At("2026-06-01T00:00:00Z")),
       Panel("abc", noon),
       false,
       {exist, "Control Panel Certificate is up to date for domain a.example"}},
      {"same key, provider without expiry",
       Provider(kIssued, "abc"),
       Panel("abc", noon),
       false,
       {exist, "Control Panel Certificate is up to date for domain a.example"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    const core::models::TheCertificate certificate{
        .Domain = "a.example", .ControlPanelCertificateInfo = c.installed, .VendorCertificateInfo = c.provider};
    EXPECT_EQ(step.ShouldExecute(certificate), c.installs);
    EXPECT_THAT(log.Entries(), ContainerEq(DebugLines(c.messages)));
  }
  EXPECT_THAT(*vendor->journal, IsEmpty());
  EXPECT_THAT(*panel->journal, IsEmpty());
}

TEST_F(InstallTest, InstallsTheTrimmedBundleAndTellsTheProvider) {
  LogCapture log;
  const std::string bundle = "-----BEGIN CERTIFICATE-----\nCERT\n-----END CERTIFICATE-----";
  for (const std::string& content : {bundle, "\n\n  " + bundle + "\n\n"}) {
    SCOPED_TRACE(content);
    vendor = std::make_shared<fakes::FakeVendor>();
    panel = std::make_shared<fakes::FakeControlPanel>();
    panel->journal = vendor->journal;
    PoolAndInstallCertificate fresh{vendor, panel};
    vendor->get_pem.fallback = std::make_shared<const core::models::PEM>(core::models::PEM{content});
    panel->install_pem_on_domain.fallback = "panel-cert-9";
    // The provider's answer to the notification does not matter.
    vendor->confirm_certificate_installation.fallback = util::Fail("not found");
    const core::models::TheCertificate before{.Domain = "a.example",
                                              .ControlPanelCertificateInfo = Panel("old"),
                                              .VendorCertificateInfo = Provider(kIssued, "new", {}, "cert-7")};
    auto certificate = before;

    ASSERT_TRUE(fresh.Execute(certificate));

    EXPECT_THAT(*vendor->journal, ElementsAre("Vendor.GetPEM", "ControlPanel.InstallPemOnDomain",
                                              "Vendor.ConfirmCertificateInstallation"));
    EXPECT_THAT(vendor->get_pem.calls, ElementsAre("cert-7"));
    EXPECT_THAT(panel->install_pem_on_domain.calls,
                ElementsAre(std::pair<std::string, std::string>("a.example", bundle)));
    EXPECT_THAT(vendor->confirm_certificate_installation.calls,
                ElementsAre(std::pair<std::string, std::string>("cert-7", "panel-cert-9")));
    // The record still describes what the panel held before; the next run reads it afresh.
    EXPECT_EQ(certificate.ControlPanelCertificateInfo, before.ControlPanelCertificateInfo);
    EXPECT_EQ(certificate.VendorCertificateInfo, before.VendorCertificateInfo);
  }
  EXPECT_THAT(log.Entries(),
              ElementsAre(LogCapture::Entry(Level::Debug, "Installing certificate for domain a.example"),
                          LogCapture::Entry(Level::Debug, "PEM for domain a.example: &{" + bundle + "}"),
                          LogCapture::Entry(Level::Debug, "Certificate installed for domain a.example"),
                          LogCapture::Entry(Level::Debug, "Installing certificate for domain a.example"),
                          LogCapture::Entry(Level::Debug, "PEM for domain a.example: &{\n\n  " + bundle + "\n\n}"),
                          LogCapture::Entry(Level::Debug, "Certificate installed for domain a.example")));
}

// Which blocks are masked and how is the masking module's table; here only that the step's
// log line goes through it while the panel still gets the key.
TEST_F(InstallTest, ThePemLogLineMasksThePrivateKeyButNotTheCertificates) {
  const std::string cert = "-----BEGIN CERTIFICATE-----\nCERTBODY\n-----END CERTIFICATE-----\n";
  const std::string content =
      cert + "-----BEGIN RSA PRIVATE KEY-----\nSECRET1\nSECRET2\n-----END RSA PRIVATE KEY-----\n" + cert;
  panel->install_pem_on_domain.fallback = "panel-cert-9";
  LogCapture log;
  vendor->get_pem.fallback = std::make_shared<const core::models::PEM>(core::models::PEM{content});
  core::models::TheCertificate certificate{.Domain = "a.example", .VendorCertificateInfo = Provider(kIssued)};

  ASSERT_TRUE(step.Execute(certificate));

  EXPECT_THAT(log.Entries(), ::testing::Contains(LogCapture::Entry(
                                 Level::Debug, "PEM for domain a.example: &{" + cert +
                                                   "-----BEGIN RSA PRIVATE KEY-----[masked]-----END RSA PRIVATE "
                                                   "KEY-----\n" +
                                                   cert + "}")));
  EXPECT_THAT(log.Text(), Not(HasSubstr("SECRET")));
  EXPECT_THAT(panel->install_pem_on_domain.calls.back().second, HasSubstr("SECRET1"));  // the panel needs the key
}

TEST_F(InstallTest, FetchAndInstallFailuresAreLoggedAsErrorsAndReturnedUnchanged) {
  LogCapture log;
  core::models::TheCertificate certificate{.Domain = "a.example", .VendorCertificateInfo = Provider(kIssued)};
  vendor->get_pem.fallback = util::Fail("failed to get PEM: 404");
  auto result = step.Execute(certificate);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(), "failed to get PEM: 404");
  EXPECT_THAT(*panel->journal, IsEmpty());
  EXPECT_THAT(log.Entries(), ::testing::Contains(LogCapture::Entry(
                                 Level::Error, "Error getting PEM for domain a.example: failed to get PEM: 404")));

  vendor->get_pem.fallback = std::make_shared<const core::models::PEM>(core::models::PEM{"pem"});
  panel->install_pem_on_domain.fallback = util::Fail("installation refused");
  result = step.Execute(certificate);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(), "installation refused");
  EXPECT_THAT(vendor->confirm_certificate_installation.calls, IsEmpty());
  EXPECT_THAT(log.Entries(), ::testing::Contains(LogCapture::Entry(
                                 Level::Error, "Error installing PEM for domain a.example: installation refused")));
}

}  // namespace
}  // namespace adapters::pipeline
