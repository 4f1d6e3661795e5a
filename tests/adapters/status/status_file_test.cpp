#include "adapters/status/status_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/temp_dir.hpp"
#include "util/json.hpp"

namespace adapters::status {
namespace {

using core::models::DomainAction;
using core::models::RunOutcome;
using testing_support::TempDir;
using util::Instant;

Instant At(const char* text) { return *Instant::Parse(text); }

core::models::RunStatus FinishedRun() {
  return {.Agent = "1.2.3",
          .Started = At("2026-12-18T12:30:00+01:00"),
          .Finished = At("2026-12-18T11:30:07.25Z"),
          .Outcome = RunOutcome::Failed,
          .Failure = core::models::Error{"Error: first failure", ""},
          .Domains = {{.Domain = "a.example",
                       .State = "Certificate Issued",
                       .Installed =
                           core::models::InstalledCertificate{
                               .Serial = "0a1b", .NotAfter = At("2027-03-01T01:00:00+01:00"), .Issuer = "Provider CA"},
                       .Action = DomainAction::Installed},
                      {.Domain = "b.example",
                       .Installed = core::models::InstalledCertificate{.NotAfter = At("2027-01-01T00:00:00Z")},
                       .Action = DomainAction::Failed,
                       .Failure = core::models::Error{"another run holds it", "run.inProgress"}}},
          .NextExpiry = At("2027-01-01T00:00:00Z")};
}

// The format scripts read: member order, nulls, UTC to the second, one line.
TEST(StatusFile, WritesTheDocumentedFormatOnOneLine) {
  EXPECT_EQ(EncodeStatus(FinishedRun()),
            R"({"version":1,"agent":"1.2.3","started":"2026-12-18T11:30:00Z","finished":"2026-12-18T11:30:07Z",)"
            R"("outcome":"failed","error":{"message":"Error: first failure","code":null},"domains":[)"
            R"({"domain":"a.example","state":"Certificate Issued","installed":{"serial":"0a1b",)"
            R"("notAfter":"2027-03-01T00:00:00Z","issuer":"Provider CA"},"action":"installed","error":null},)"
            R"({"domain":"b.example","state":null,"installed":{"serial":null,"notAfter":"2027-01-01T00:00:00Z",)"
            R"("issuer":""},"action":"failed","error":{"message":"another run holds it","code":"run.inProgress"}}],)"
            R"("nextExpiry":"2027-01-01T00:00:00Z"})"
            "\n");
  EXPECT_EQ(EncodeStatus({.Agent = "1.2.3", .Started = At("2026-12-18T11:30:00Z")}),
            R"({"version":1,"agent":"1.2.3","started":"2026-12-18T11:30:00Z","finished":null,"outcome":"running",)"
            R"("error":null,"domains":[],"nextExpiry":null})"
            "\n");
}

TEST(StatusFile, ReadsBackWhatItWroteWithModeForTheAccountAlone) {
  TempDir dir;
  StatusFile file(dir / "status.json");
  auto none = file.Read();
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);

  ASSERT_TRUE(file.Write(FinishedRun()));

  EXPECT_EQ(testing_support::Mode(file.Path()), 0600u);
  auto read = file.Read();
  ASSERT_TRUE(read && *read) << (read ? "absent" : read.error().text());
  const core::models::RunStatus& run = **read;
  EXPECT_EQ(run.Agent, "1.2.3");
  EXPECT_EQ(run.Started, At("2026-12-18T11:30:00Z"));
  EXPECT_EQ(run.Finished, At("2026-12-18T11:30:07Z"));
  EXPECT_EQ(run.Outcome, RunOutcome::Failed);
  ASSERT_EQ(run.Domains.size(), 2u);
  EXPECT_EQ(run.Domains[0].State, "Certificate Issued");
  EXPECT_EQ(run.Domains[0].Installed->Serial, "0a1b");
  EXPECT_EQ(run.Domains[0].Action, DomainAction::Installed);
  EXPECT_FALSE(run.Domains[1].State);
  EXPECT_EQ(run.Domains[1].Failure->Code, "run.inProgress");
  EXPECT_EQ(run.NextExpiry, At("2027-01-01T00:00:00Z"));
  EXPECT_EQ(EncodeStatus(run), EncodeStatus(FinishedRun()));
}

// Texts from the provider and the panel are data: control characters, a forged closing of
// the document and a URL query stay inside one escaped string each.
TEST(StatusFile, KeepsEveryOutsideTextOneEscapedString) {
  const std::string forged = "Issued\",\"outcome\":\"ok\"}],\"x\":{\"y\":\"";
  const std::string controls = "line\nnext\r\x1b[31mred\x07\t<b>&";
  core::models::RunStatus run = FinishedRun();
  run.Domains[0].State = forged + controls;
  run.Domains[0].Installed->Issuer = "\xff\xfe not UTF-8";
  run.Domains[1].Failure->Message = "Get \"https://p.example/api?token=SECRET&x=1\": refused; see http://h/a#frag";

  const std::string text = EncodeStatus(run);

  EXPECT_EQ(text.find('\n'), text.size() - 1);
  for (const char c : text.substr(0, text.size() - 1)) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << text;
  EXPECT_EQ(text.find('<'), std::string::npos);
  EXPECT_EQ(text.find("SECRET"), std::string::npos);
  auto parsed = util::json::Parse(text);
  ASSERT_TRUE(parsed);
  EXPECT_EQ((*parsed)["outcome"], "failed");
  EXPECT_EQ(parsed->size(), 8u);
  EXPECT_EQ((*parsed)["domains"][0]["state"], forged + controls);
  EXPECT_EQ((*parsed)["domains"][1]["error"]["message"],
            "Get \"https://p.example/api?[masked]\": refused; see http://h/a?[masked]");
}

TEST(StatusFile, RefusesWhatItCannotHaveWritten) {
  TempDir dir;
  struct Case {
    const char* name;
    const char* text;
  } cases[] = {
      {"not JSON", "{\"version\":1,"},
      {"another format", R"({"version":2,"agent":"9","started":"2026-12-18T11:30:00Z","outcome":"ok"})"},
      {"unknown outcome", R"({"version":1,"agent":"9","started":"2026-12-18T11:30:00Z","outcome":"great"})"},
      {"unknown action", R"({"version":1,"started":"2026-12-18T11:30:00Z","outcome":"ok",)"
                         R"("domains":[{"domain":"a","action":"dance"}]})"},
      {"a time that is none", R"({"version":1,"started":"yesterday","outcome":"ok"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::WriteFile(dir / "status.json", c.text);
    EXPECT_FALSE(StatusFile(dir / "status.json").Read());
  }
}

TEST(StatusFile, SitsBesideTheCredentialFile) {
  EXPECT_EQ(StatusFileBeside("/home/u/.keelcert-agent/manager.json"), "/home/u/.keelcert-agent/status.json");
  EXPECT_EQ(StatusFileBeside("/etc/agent/../keel/creds.json"), "/etc/keel/status.json");
  EXPECT_EQ(StatusFileBeside("creds.json"), (std::filesystem::current_path() / "status.json").string());
}

}  // namespace
}  // namespace adapters::status
