#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "adapters/pipeline/debug_step.hpp"
#include "adapters/pipeline/fetch_panel_data.hpp"
#include "adapters/pipeline/fetch_vendor_data.hpp"
#include "adapters/pipeline/pipeline.hpp"
#include "adapters/pipeline/records.hpp"
#include "fakes/fake_control_panel.hpp"
#include "fakes/fake_vendor.hpp"
#include "support/log_capture.hpp"

namespace adapters::pipeline {
namespace {

using pipeline_test::Panel;
using pipeline_test::Provider;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing_support::LogCapture;

struct FetchTest : ::testing::Test {
  std::shared_ptr<fakes::FakeVendor> vendor = std::make_shared<fakes::FakeVendor>();
  std::shared_ptr<fakes::FakeControlPanel> panel = std::make_shared<fakes::FakeControlPanel>();
  std::unique_ptr<CertificateLifeCycle> cycle = NewCertificateLifeCycle(
      {std::make_shared<FetchVendorDataStep>(vendor), std::make_shared<FetchControlPanelDataStep>(panel)});
};

TEST_F(FetchTest, FillsInBothRecordsFromThePorts) {
  const auto provider = Provider("Awaiting CSR");
  const auto installed = Panel("abc");
  vendor->check_certificate_status.fallback = provider;
  panel->inspect_domain_certificate.fallback = installed;
  core::models::TheCertificate certificate{.Domain = "a.example"};

  ASSERT_TRUE(cycle->Execute(certificate));
  EXPECT_EQ(certificate.VendorCertificateInfo, provider);
  EXPECT_EQ(certificate.ControlPanelCertificateInfo, installed);
  EXPECT_EQ(certificate.Domain, "a.example");
  EXPECT_THAT(vendor->check_certificate_status.calls, ElementsAre("a.example"));
  EXPECT_THAT(panel->inspect_domain_certificate.calls, ElementsAre("a.example"));
}

TEST_F(FetchTest, RecordsAlreadyPresentAreNotFetchedAgain) {
  core::models::TheCertificate certificate{
      .Domain = "a.example", .ControlPanelCertificateInfo = Panel("abc"), .VendorCertificateInfo = Provider("x")};
  ASSERT_TRUE(cycle->Execute(certificate));
  EXPECT_THAT(*vendor->journal, IsEmpty());
  EXPECT_THAT(*panel->journal, IsEmpty());
}

TEST_F(FetchTest, PortErrorsAreReturnedUnchangedAndLeaveTheRecordAsItWas) {
  vendor->check_certificate_status.fallback = util::Fail("failed to get certificate: timeout");
  core::models::TheCertificate certificate{.Domain = "a.example"};
  auto result = cycle->Execute(certificate);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(), "failed to get certificate: timeout");
  EXPECT_EQ(certificate.VendorCertificateInfo, nullptr);
  EXPECT_THAT(*panel->journal, IsEmpty());

  vendor->check_certificate_status.fallback = Provider("x");
  panel->inspect_domain_certificate.fallback = util::Fail("no such domain");
  result = cycle->Execute(certificate);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(), "no such domain");
  EXPECT_EQ(certificate.ControlPanelCertificateInfo, nullptr);
}

TEST(DebugStep, LogsTheRecordWithAbsentPartsAsNilAndNeverFails) {
  InitDefaultDebugStep();
  LogCapture log;
  auto step = DefaultDebugStep();
  core::models::TheCertificate bare{.Domain = "a.example"};
  core::models::TheCertificate filled{.Domain = "b.example", .ControlPanelCertificateInfo = Panel("abc")};

  EXPECT_TRUE(step->ShouldExecute(bare));
  EXPECT_TRUE(step->Execute(bare));
  EXPECT_TRUE(step->Execute(filled));
  // A step shows each record as it is now, whatever it showed before.
  filled.ControlPanelCertificateInfo = Panel("def");
  EXPECT_TRUE(step->Execute(filled));
  EXPECT_TRUE(step->Execute(bare));
  const auto panel_line = [](std::string_view domain, std::string_view modulus) {
    return LogCapture::Entry(util::Level::Debug,
                             "Debug step for certificateDomain: " + std::string(domain) +
                                 "Control Panel Certificate Info: &{Id:panel-cert Subject: Issuer: "
                                 "NotBefore:0001-01-01T00:00:00Z Expires:0001-01-01T00:00:00Z SerialNumber: "
                                 "ModulusSha1:" +
                                 std::string(modulus) + "}Vendor Certificate Info: <nil>");
  };
  const auto bare_line = LogCapture::Entry(util::Level::Debug,
                                           "Debug step for certificateDomain: a.example"
                                           "Control Panel Certificate Info: <nil>Vendor Certificate Info: <nil>");
  EXPECT_THAT(log.Entries(),
              ElementsAre(bare_line, panel_line("b.example", "abc"), panel_line("b.example", "def"), bare_line));
}

}  // namespace
}  // namespace adapters::pipeline
