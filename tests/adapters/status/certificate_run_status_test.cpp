// The status file as a certificate run leaves it: the real cycles over scripted ports, the
// real status file in a temporary directory, read back as monitoring would read it.

#include <gtest/gtest.h>

#include <sstream>

#include "adapters/pipeline/cycles.hpp"
#include "adapters/pipeline/debug_step.hpp"
#include "adapters/pipeline/records.hpp"
#include "adapters/status/status_file.hpp"
#include "core/services/keelcert.hpp"
#include "fakes/fake_control_panel.hpp"
#include "fakes/fake_interactive.hpp"
#include "fakes/fake_vendor.hpp"
#include "support/temp_dir.hpp"
#include "util/json.hpp"

namespace adapters::status {
namespace {

using pipeline_test::At;
using pipeline_test::Panel;
using pipeline_test::Provider;

const util::Instant kOldEnd = At("2027-01-10T00:00:00Z");
const util::Instant kNewEnd = At("2027-03-01T00:00:00Z");

struct CertificateRunStatusTest : ::testing::Test {
  std::shared_ptr<fakes::FakeVendor> vendor = std::make_shared<fakes::FakeVendor>();
  std::shared_ptr<fakes::FakeControlPanel> panel = std::make_shared<fakes::FakeControlPanel>();
  std::shared_ptr<fakes::FakeInteractive> console = std::make_shared<fakes::FakeInteractive>();
  std::ostringstream out;
  testing_support::TempDir dir;
  std::string path = dir / "status.json";

  void SetUp() override {
    pipeline::InitDefaultDebugStep();
    vendor->get_pem.fallback = std::make_shared<const core::models::PEM>(core::models::PEM{"CERT"});
    panel->install_pem_on_domain.fallback = "panel-cert-2";
    vendor->confirm_certificate_installation.fallback = Provider("Certificate Issued", "new", kNewEnd);
  }
  void KnownDomains(const std::vector<std::string>& domains) {
    panel->list_user_domains.fallback = domains;
    vendor->filter_domains_with_certificates.fallback = domains;
  }
  // One run to its end, as the cron command drives it.
  util::json::Json Run(bool stopped_by_signal = false) {
    auto recorder = std::make_shared<core::services::RunStatusRecorder>(std::make_shared<StatusFile>(path), "1.2.3");
    recorder->Begin();
    auto cycles = pipeline::NewCertificateLifecycleFactory(vendor, panel, [](const std::string&) { return false; });
    auto result = core::services::NewKeelCertService(vendor, panel, console, cycles, out, {}, recorder)->RunKeelCert();
    recorder->Finish(result, stopped_by_signal);
    EXPECT_EQ(testing_support::Mode(path), 0600u);
    auto parsed = util::json::Parse(testing_support::ReadFile(path));
    EXPECT_TRUE(parsed);
    return parsed ? *parsed : util::json::Json();
  }
};

TEST_F(CertificateRunStatusTest, AnOkRunNamesWhatEachDomainGotAndTheNextExpiry) {
  KnownDomains({"new.example", "idle.example"});
  vendor->check_certificate_status.queued = {Provider("Certificate Issued", "new", kNewEnd),
                                             Provider("Certificate Issued", "idle", kOldEnd)};
  panel->inspect_domain_certificate.queued = {Panel("old", At("2026-12-20T00:00:00Z")), Panel("idle", kOldEnd)};

  const util::json::Json status = Run();

  EXPECT_EQ(status["outcome"], "ok");
  EXPECT_EQ(status["agent"], "1.2.3");
  EXPECT_TRUE(status["finished"].is_string());
  EXPECT_TRUE(status["error"].is_null());
  ASSERT_EQ(status["domains"].size(), 2u);
  EXPECT_EQ(status["domains"][0]["domain"], "new.example");
  EXPECT_EQ(status["domains"][0]["state"], "Certificate Issued");
  EXPECT_EQ(status["domains"][0]["action"], "installed");
  EXPECT_EQ(status["domains"][0]["installed"]["notAfter"], "2027-03-01T00:00:00Z");
  EXPECT_EQ(status["domains"][1]["action"], "none");
  EXPECT_EQ(status["domains"][1]["installed"]["notAfter"], "2027-01-10T00:00:00Z");
  EXPECT_TRUE(status["domains"][1]["error"].is_null());
  EXPECT_EQ(status["nextExpiry"], "2027-01-10T00:00:00Z");
}

TEST_F(CertificateRunStatusTest, ADomainThatFailsIsNamedAndTheOthersAreServed) {
  KnownDomains({"a.example", "broken.example", "c.example"});
  vendor->check_certificate_status.queued = {Provider("Certificate Issued", "new", kNewEnd),
                                             util::Fail("provider answered 503"),
                                             Provider("Certificate Issued", "new", kNewEnd)};
  panel->inspect_domain_certificate.fallback = Panel("old", kOldEnd);

  const util::json::Json status = Run();

  EXPECT_EQ(status["outcome"], "failed");
  EXPECT_EQ(status["error"]["message"], "provider answered 503");
  EXPECT_TRUE(status["error"]["code"].is_null());
  ASSERT_EQ(status["domains"].size(), 3u);
  EXPECT_EQ(status["domains"][0]["action"], "installed");
  EXPECT_EQ(status["domains"][1]["domain"], "broken.example");
  EXPECT_EQ(status["domains"][1]["action"], "failed");
  EXPECT_TRUE(status["domains"][1]["state"].is_null());
  EXPECT_EQ(status["domains"][1]["error"]["message"], "provider answered 503");
  EXPECT_EQ(status["domains"][2]["action"], "installed");
  EXPECT_EQ(panel->install_pem_on_domain.calls.size(), 2u);
}

TEST_F(CertificateRunStatusTest, ARunStoppedByASignalIsInterrupted) {
  KnownDomains({"a.example"});
  vendor->check_certificate_status.fallback = Provider("Certificate Issued", "new", kNewEnd);
  panel->inspect_domain_certificate.fallback = Panel("new", kNewEnd);

  const util::json::Json status = Run(/*stopped_by_signal=*/true);

  EXPECT_EQ(status["outcome"], "interrupted");
  EXPECT_TRUE(status["finished"].is_string());
  EXPECT_EQ(status["domains"].size(), 1u);
}

// Killed before it could end, a run leaves the status it wrote when it took the lock.
TEST_F(CertificateRunStatusTest, ARunThatNeverEndsStaysRunning) {
  core::services::RunStatusRecorder recorder(std::make_shared<StatusFile>(path), "1.2.3");
  recorder.Begin();

  auto status = util::json::Parse(testing_support::ReadFile(path));
  ASSERT_TRUE(status);
  EXPECT_EQ((*status)["outcome"], "running");
  EXPECT_TRUE((*status)["finished"].is_null());
  EXPECT_EQ((*status)["domains"], util::json::Json::array());
}

}  // namespace
}  // namespace adapters::status
