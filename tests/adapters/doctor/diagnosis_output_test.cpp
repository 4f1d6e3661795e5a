#include "adapters/doctor/diagnosis_output.hpp"

#include <gtest/gtest.h>

#include "util/json.hpp"

namespace adapters::doctor {
namespace {

using core::models::Failure;
using core::models::Pass;

core::models::Diagnosis Sample() {
  core::models::Diagnosis diagnosis;
  diagnosis.Checks = {Pass("credentials", "file fine"), Pass("panel", "cpanel answers")};
  diagnosis.Domains = {
      {.Domain = "a.test",
       .HasOrder = true,
       .DocumentRoot = "/home/u/public_html",
       .Findings = {Pass("dns", "a.test resolves to 127.0.0.1"),
                    Failure("validation", "validation.blocked", "answered status 403", "look at .htaccess <rules>")}},
      {.Domain = "b.test"},
  };
  return diagnosis;
}

TEST(DoctorOutput, TheChecklistMarksEveryCheckAndSaysWhatToDo) {
  const std::string text = FormatChecklist(Sample());
  EXPECT_NE(text.find("[ ok ] credentials"), std::string::npos) << text;
  EXPECT_NE(text.find("  [FAIL] validation    answered status 403 (validation.blocked)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("-> look at .htaccess <rules>"), std::string::npos) << text;
  EXPECT_NE(text.find("b.test: no order at the provider, not checked"), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with("1 of 4 checks failed.\n")) << text;
}

TEST(DoctorOutput, TheJsonCarriesTheSameFactsUnderStableNames) {
  const std::string text = FormatDiagnosisJson(Sample());
  EXPECT_EQ(text.find('<'), std::string::npos) << "not HTML-safe: " << text;
  const auto json = util::json::Json::parse(text);
  EXPECT_EQ(json["passed"], false);
  EXPECT_EQ(json["checks"][0], (util::json::Json{{"check", "credentials"}, {"passed", true}, {"detail", "file fine"}}));
  const auto& failed = json["domains"][0]["checks"][1];
  EXPECT_EQ(failed["code"], "validation.blocked");
  EXPECT_EQ(failed["remedy"], "look at .htaccess <rules>");
  EXPECT_EQ(json["domains"][0]["documentRoot"], "/home/u/public_html");
  EXPECT_EQ(json["domains"][1]["hasOrder"], false);
}

}  // namespace
}  // namespace adapters::doctor
