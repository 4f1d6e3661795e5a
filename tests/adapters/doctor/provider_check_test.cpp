/*
 * Runs the doctor service with the real provider client against local HTTPS servers and checks
 * which code its provider check reports. ProviderCode wires scripted probes and a fake panel
 * around the given URL, runs the diagnosis once and reduces it to one string. The tests script a
 * server, start it, pass its base URL with /api appended and compare that string, so the outcomes
 * are told apart by code and not by message text.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>

#include "adapters/doctor/diagnosis_output.hpp"
#include "adapters/vendors/vendor.hpp"
#include "core/services/doctor.hpp"
#include "fakes/fake_control_panel.hpp"
#include "fakes/fake_doctor_probes.hpp"
#include "support/https_server.hpp"

namespace adapters::doctor {
namespace {

using namespace std::chrono_literals;

constexpr const char* kToken = "acc-token-5e1d9";

// The provider check through the real provider client, against a provider that answers as
// scripted, one that is not trusted and one that is not there.
std::string ProviderCode(const std::string& url, std::string* json = nullptr) {
  auto probes = std::make_shared<fakes::FakeDoctorProbes>();
  auto panel = std::make_shared<fakes::FakeControlPanel>();
  panel->name.fallback = "cpanel";
  panel->list_user_domains.fallback = std::vector<std::string>{"a.test"};
  panel->list_jobs.fallback = std::vector<std::string>{};
  probes->panel = std::static_pointer_cast<core::ports::ControlPanel>(panel);
  probes->credentials = {
      .Path = "/x.json", .Exists = true, .Mode = 0600, .VendorUrl = url, .VendorToken = kToken, .PanelCredential = ""};
  // The short limits keep a provider that does not answer from stalling the test run.
  probes->vendor = vendors::MakeVendor(url, connector::Limits{.Connect = 2s, .TlsHandshake = 2s, .Exchange = 2s});
  const core::models::Diagnosis diagnosis = core::services::DoctorService(probes).Run();
  // Both renderings are joined so that the caller can search the JSON and the checklist in one go.
  if (json != nullptr) *json = FormatDiagnosisJson(diagnosis) + FormatChecklist(diagnosis);
  for (const auto& finding : diagnosis.Checks) {
    if (finding.Check == "provider") return finding.Passed ? "ok" : finding.Code;
  }
  // Differs from the values the tests expect, so a diagnosis without this check fails the
  // comparison instead of passing as ok.
  return "no provider check";
}

TEST(DoctorProviderCheck, TellsRefusedTokenUntrustedProviderAndNoProviderApart) {
  testing_support::HttpsServer refusing;
  std::string authorization;
  refusing.Routes().Post(".*", [&](const httplib::Request& request, httplib::Response& response) {
    authorization = request.get_header_value("Authorization");
    response.status = 401;
    response.set_content(R"({"message":"invalid token"})", "application/json");
  });
  refusing.Start();
  std::string output;
  EXPECT_EQ(ProviderCode(refusing.BaseUrl() + "/api", &output), "provider.tokenRejected");
  EXPECT_EQ(authorization, std::string("Bearer ") + kToken);
  // The token did go out in the header checked above, but it must not turn up in either rendering
  // of the result.
  EXPECT_EQ(output.find(kToken), std::string::npos) << output;

  testing_support::HttpsServer untrusted(false);
  untrusted.Routes().Post(".*", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(R"({"items":[],"total":0})", "application/json");
  });
  untrusted.Start();
  EXPECT_EQ(ProviderCode(untrusted.BaseUrl() + "/api"), "provider.tls");

  // The port is unused, so the connection itself fails before TLS or HTTP comes into play.
  EXPECT_EQ(ProviderCode("https://127.0.0.1:" + std::to_string(testing_support::UnusedLoopbackPort()) + "/api"),
            "provider.unreachable");
}

TEST(DoctorProviderCheck, AnAcceptedTokenPasses) {
  testing_support::HttpsServer provider;
  provider.Routes().Post("/api/certificates/list", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(R"({"items":[],"total":0})", "application/json");
  });
  provider.Start();
  EXPECT_EQ(ProviderCode(provider.BaseUrl() + "/api"), "ok");
}

}  // namespace
}  // namespace adapters::doctor
