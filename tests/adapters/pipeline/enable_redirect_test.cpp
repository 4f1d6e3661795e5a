#include "adapters/pipeline/enable_redirect.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "adapters/pipeline/records.hpp"
#include "fakes/fake_control_panel.hpp"
#include "support/log_capture.hpp"

namespace adapters::pipeline {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing_support::LogCapture;

TEST(EnableHTTPSRedirect, RunsExactlyWhenTheProbeSaysYesWhateverTheCertificateStage) {
  struct Case {
    const char* name;
    util::Result<bool> probe;
    bool runs;
    std::vector<std::string> log;
  } cases[] = {
      {"plain HTTP", true, true, {}},
      {"already HTTPS", false, false, {}},
      {"probe failed",
       util::Fail("Get \"http://a.example\": Could not resolve host: a.example"),
       false,
       {LogCapture::Entry(util::Level::Error,
                          "Error while checking if domain needs redirect: Get \"http://a.example\": "
                          "Could not resolve host: a.example")}},
  };
  const core::models::TheCertificate stages[] = {
      {.Domain = "a.example"},
      {.Domain = "a.example", .VendorCertificateInfo = pipeline_test::Provider("Awaiting CSR")},
      {.Domain = "a.example",
       .ControlPanelCertificateInfo = pipeline_test::Panel("abc"),
       .VendorCertificateInfo = pipeline_test::Provider("Certificate Issued", "abc")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> probed;
    EnableHTTPSRedirect step(std::make_shared<fakes::FakeControlPanel>(), [&](const std::string& domain) {
      probed.push_back(domain);
      return c.probe;
    });
    for (const auto& stage : stages) {
      LogCapture log;
      EXPECT_EQ(step.ShouldExecute(stage), c.runs);
      EXPECT_THAT(log.Entries(), ::testing::ContainerEq(c.log));
    }
    EXPECT_THAT(probed, ElementsAre("a.example", "a.example", "a.example"));
  }
}

TEST(EnableHTTPSRedirect, ARuleAlreadyInPlaceSparesTheProbe) {
  struct Case {
    const char* name;
    util::Result<bool> inPlace;
    bool probes;
  } cases[] = {
      {"rule in place", true, false},
      {"rule absent", false, true},
      {"rule file unreadable", util::Fail("open .htaccess: Permission denied"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto panel = std::make_shared<fakes::FakeControlPanel>();
    panel->redirect_in_place.fallback = c.inPlace;
    std::vector<std::string> probed;
    EnableHTTPSRedirect step(panel, [&](const std::string& domain) -> util::Result<bool> {
      probed.push_back(domain);
      return true;
    });
    LogCapture log;
    EXPECT_EQ(step.ShouldExecute({.Domain = "a.example"}), c.probes);
    EXPECT_THAT(panel->redirect_in_place.calls, ElementsAre("a.example"));
    EXPECT_EQ(probed.size(), c.probes ? 1u : 0u);
    if (c.probes) {
      EXPECT_THAT(log.Entries(), IsEmpty());
    } else {
      EXPECT_THAT(log.Entries(), ElementsAre(LogCapture::Entry(util::Level::Debug,
                                                               "Redirect rule already in place for domain a.example")));
    }
  }
}

TEST(EnableHTTPSRedirect, ExecuteAsksThePanelAndReturnsItsErrorUnchanged) {
  auto panel = std::make_shared<fakes::FakeControlPanel>();
  EnableHTTPSRedirect step(panel, [](const std::string&) -> util::Result<bool> { return true; });
  core::models::TheCertificate certificate{.Domain = "a.example"};
  LogCapture log;

  ASSERT_TRUE(step.Execute(certificate));
  panel->enable_redirect.fallback = util::Fail("cannot write .htaccess");
  auto result = step.Execute(certificate);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(), "cannot write .htaccess");
  EXPECT_THAT(panel->enable_redirect.calls, ElementsAre("a.example", "a.example"));
  EXPECT_THAT(log.Entries(), IsEmpty());
}

}  // namespace
}  // namespace adapters::pipeline
