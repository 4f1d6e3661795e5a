#include "adapters/pipeline/generate_csr.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "adapters/pipeline/records.hpp"
#include "fakes/fake_control_panel.hpp"
#include "fakes/fake_vendor.hpp"

namespace adapters::pipeline {
namespace {

using pipeline_test::Provider;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct GenerateCsrTest : ::testing::Test {
  std::shared_ptr<fakes::FakeVendor> vendor = std::make_shared<fakes::FakeVendor>();
  std::shared_ptr<fakes::FakeControlPanel> panel = std::make_shared<fakes::FakeControlPanel>();
  std::shared_ptr<const core::models::CertificateSigningRequestProperties> subject =
      std::make_shared<const core::models::CertificateSigningRequestProperties>(
          core::models::CertificateSigningRequestProperties{.Country = "US"});
  GenerateCertificateRequestStep step{panel, vendor, subject};
  core::models::TheCertificate certificate{.Domain = "a.example",
                                           .VendorCertificateInfo = Provider("Awaiting CSR", "", {}, "cert-7")};
};

TEST_F(GenerateCsrTest, SubmitsThePanelsRequestAndTakesTheProvidersAnswer) {
  panel->create_single_domain_csr.fallback =
      "-----BEGIN CERTIFICATE REQUEST-----\nX\n-----END CERTIFICATE REQUEST-----\n";
  const auto answer = Provider("Awaiting Challenges Installation", "", {}, "cert-7");
  vendor->request_certificate.fallback = answer;

  ASSERT_TRUE(step.Execute(certificate));

  ASSERT_EQ(panel->create_single_domain_csr.calls.size(), 1u);
  EXPECT_EQ(panel->create_single_domain_csr.calls[0].first, "a.example");
  EXPECT_EQ(panel->create_single_domain_csr.calls[0].second, subject);
  // The request travels to the provider byte for byte.
  EXPECT_THAT(vendor->request_certificate.calls,
              ElementsAre(std::pair<std::string, std::string>(
                  "cert-7", "-----BEGIN CERTIFICATE REQUEST-----\nX\n-----END CERTIFICATE REQUEST-----\n")));
  EXPECT_EQ(certificate.VendorCertificateInfo, answer);
}

TEST_F(GenerateCsrTest, PanelFailureIsReturnedWithoutContactingTheProvider) {
  const auto before = certificate.VendorCertificateInfo;
  panel->create_single_domain_csr.fallback = util::Fail("failed to create CSR: denied");
  auto result = step.Execute(certificate);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(), "failed to create CSR: denied");
  EXPECT_THAT(*vendor->journal, IsEmpty());
  EXPECT_EQ(certificate.VendorCertificateInfo, before);
}

TEST_F(GenerateCsrTest, ProviderFailureIsReturnedAndTheRecordStays) {
  const auto before = certificate.VendorCertificateInfo;
  panel->create_single_domain_csr.fallback = "csr";
  vendor->request_certificate.fallback = util::Fail("failed to request certificate: 500");
  auto result = step.Execute(certificate);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(), "failed to request certificate: 500");
  EXPECT_EQ(certificate.VendorCertificateInfo, before);
}

}  // namespace
}  // namespace adapters::pipeline
