// Which state each provider-driven step answers to: the whole text, letter case included.

#include <gtest/gtest.h>

#include "adapters/pipeline/activate.hpp"
#include "adapters/pipeline/generate_csr.hpp"
#include "adapters/pipeline/install_certificate.hpp"
#include "adapters/pipeline/records.hpp"
#include "fakes/fake_control_panel.hpp"
#include "fakes/fake_vendor.hpp"
#include "support/log_capture.hpp"

namespace adapters::pipeline {
namespace {

TEST(StepConditions, EachStepAnswersToExactlyOneProviderState) {
  testing_support::LogCapture log;  // keeps the install step's reasoning out of the test output
  auto vendor = std::make_shared<fakes::FakeVendor>();
  auto panel = std::make_shared<fakes::FakeControlPanel>();
  struct Step {
    const char* name;
    std::shared_ptr<core::ports::CertificateLifecycleStep> step;
    const char* state;
  } steps[] = {
      {"request", std::make_shared<GenerateCertificateRequestStep>(panel, vendor, nullptr), "Awaiting CSR"},
      {"validation", std::make_shared<SetupActivationCodes>(vendor, panel), "Awaiting Challenges Installation"},
      // With no certificate on the panel the state alone decides.
      {"install", std::make_shared<PoolAndInstallCertificate>(vendor, panel), "Certificate Issued"},
  };
  const char* states[] = {"Awaiting CSR",
                          "awaiting csr",
                          "Awaiting CSR ",
                          " Awaiting CSR",
                          "Awaiting Challenges Installation",
                          "Awaiting challenges installation",
                          "Awaiting Challenges Installation\n",
                          "Certificate Issued",
                          "Certificate issued",
                          "CERTIFICATE ISSUED",
                          "Order Failed",
                          ""};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    EXPECT_FALSE(s.step->ShouldExecute({.Domain = "a.example"})) << "no provider record";
    for (const char* state : states) {
      SCOPED_TRACE(std::string("state \"") + state + "\"");
      const core::models::TheCertificate certificate{.Domain = "a.example",
                                                     .VendorCertificateInfo = pipeline_test::Provider(state)};
      EXPECT_EQ(s.step->ShouldExecute(certificate), std::string(state) == s.state);
    }
  }
  EXPECT_TRUE(vendor->journal->empty());
  EXPECT_TRUE(panel->journal->empty());
}

}  // namespace
}  // namespace adapters::pipeline
