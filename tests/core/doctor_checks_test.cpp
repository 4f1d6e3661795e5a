/*
 * Feeds hand-made facts to the Judge functions of the doctor and checks the findings they return.
 * The functions work on facts that have already been gathered; JudgeCron alone is also given the
 * probes, to look up executables. Most tests are tables whose rows pair an input with the expected
 * code, where no code means that the finding passed. The codes are compared exactly, so changing
 * one in the service means changing it here too.
 */
#include "core/services/doctor_checks.hpp"

#include <gtest/gtest.h>

#include "fakes/fake_doctor_probes.hpp"
#include "util/logger.hpp"

namespace core::services::doctor {
namespace {

using models::Finding;

// Two distinctive values, so that a search of the finding texts shows whether either credential
// has leaked into them.
constexpr const char* kToken = "vendor-secret-7f3a";
constexpr const char* kPanelToken = "panel-secret-91bc";
constexpr std::int64_t kDay = 24 * 60 * 60;

// Keeps the order of the findings and drops those that passed. An empty result thus means that
// nothing failed, and comparing the whole vector also catches an additional, unexpected failure.
std::vector<std::string> FailedCodes(const std::vector<Finding>& findings) {
  std::vector<std::string> codes;
  for (const Finding& finding : findings) {
    if (!finding.Passed) codes.push_back(finding.Code);
  }
  return codes;
}

// The faultless starting point. Cases copy it and change a single field, so the code they expect
// can only come from that field.
ports::CredentialFacts Registered() {
  return {.Path = "/home/u/.keelcert-agent/manager.json",
          .Exists = true,
          .Mode = 0600,
          .VendorUrl = "https://provider.test/api",
          .VendorToken = kToken,
          .PanelCredential = kPanelToken};
}

// Usable is a separate verdict from the codes: a file that others can read is reported but can
// still be used, while a plain http provider address is reported and makes the credentials
// unusable.
TEST(DoctorCredentials, EachFaultOfTheFileHasItsCode) {
  struct Case {
    const char* name;
    ports::CredentialFacts facts;
    std::vector<std::string> codes;
    bool usable;
  };
  ports::CredentialFacts open = Registered();
  // Octal 0644 adds read permission for the group and for others to the 0600 of the baseline.
  open.Mode = 0644;
  ports::CredentialFacts plain = Registered();
  plain.VendorUrl = "http://provider.test/api";
  ports::CredentialFacts no_token = Registered();
  no_token.VendorToken.clear();
  ports::CredentialFacts no_panel = Registered();
  // Removes the value from the optional altogether. Only a credential that is absent counts as not
  // registered; one that is present, as in the next case, is accepted.
  no_panel.PanelCredential.reset();
  ports::CredentialFacts cli_panel = Registered();
  cli_panel.PanelCredential = "";
  const Case cases[] = {
      {"missing", {.Path = "/nowhere.json"}, {"config.missing"}, false},
      {"unparseable",
       {.Path = "/x.json", .Exists = true, .Mode = 0600, .ReadError = "parse error"},
       {"config.unreadable"},
       false},
      {"readable by others", open, {"config.mode"}, true},
      {"plain http provider", plain, {"config.insecureUrl"}, false},
      {"no provider token", no_token, {"config.notRegistered"}, false},
      {"no panel credential", no_panel, {"config.notRegistered"}, false},
      {"command-line panel", cli_panel, {}, true},
      {"complete", Registered(), {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CredentialVerdict verdict = JudgeCredentials(c.facts);
    EXPECT_EQ(FailedCodes(verdict.Findings), c.codes);
    EXPECT_EQ(verdict.Usable, c.usable);
    // Goes through the findings that passed as well as those that failed, since the detail or
    // remedy of either kind must not reveal a token.
    for (const Finding& finding : verdict.Findings) {
      for (const std::string& text : {finding.Detail, finding.Remedy}) {
        EXPECT_EQ(text.find(kToken), std::string::npos) << text;
        EXPECT_EQ(text.find(kPanelToken), std::string::npos) << text;
      }
    }
  }
}

TEST(DoctorCredentials, NamesTheTransportFromTheStoredPanelCredential) {
  ports::CredentialFacts cli = Registered();
  cli.PanelCredential = "";
  EXPECT_NE(PanelTransport(cli).find("command-line"), std::string::npos);
  EXPECT_NE(PanelTransport(Registered()).find("web"), std::string::npos);
}

// Covers how a line is recognised. Comments and unrelated jobs do not count, the path may be
// quoted because it contains a space, and a line may lack the schedule fields. Two lines for this
// executable are a fault of their own even though each would pass alone.
TEST(DoctorCron, ExactlyOneLineMustRunThisExecutable) {
  fakes::FakeDoctorProbes probes;
  const std::string self = probes.executable;
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::string code;
  };
  const Case cases[] = {
      {"no line", {"# a comment", "0 1 * * * /usr/bin/backup"}, "cron.missing"},
      {"two lines", {"30 * * * * " + self + " cron", "15 * * * * " + self + " cron"}, "cron.duplicate"},
      {"missing executable", {"30 * * * * /home/u/old/keelcert-agent cron"}, "cron.executableMissing"},
      {"quoted missing executable", {"30 * * * * '/home/u/my bin/keelcert-agent' cron"}, "cron.executableMissing"},
      {"commented out", {"#30 * * * * " + self + " cron"}, "cron.missing"},
      {"this executable", {"MAILTO=\"\"", "30 * * * * " + self + " cron"}, ""},
      {"command only, as the panel lists it", {self + " cron"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Finding finding = JudgeCron({.Lines = c.lines, .Executable = self}, probes);
    EXPECT_EQ(finding.Passed, c.code.empty());
    EXPECT_EQ(finding.Code, c.code);
  }
}

TEST(DoctorCron, AnotherExistingExecutableIsNamed) {
  fakes::FakeDoctorProbes probes;
  // Registering the path makes it exist for the probes. Without this the same kind of line would
  // give cron.executableMissing, as in the table above.
  probes.executables.insert("/opt/keelcert-agent");
  const Finding finding =
      JudgeCron({.Lines = {"30 * * * * /opt/keelcert-agent cron"}, .Executable = probes.executable}, probes);
  EXPECT_EQ(finding.Code, "cron.otherExecutable");
  EXPECT_NE(finding.Detail.find("/opt/keelcert-agent"), std::string::npos);
}

// Uses the formatter from util instead of text typed by hand, so JudgeLastRun is tested against
// the format that this function produces.
std::string LogLine(std::int64_t at, util::Level level, std::string_view message) {
  return util::FormatLogFileLine(util::Instant::FromUnix(at), level, message);
}

// The last start line in the text decides, not the highest time. In "succeeded after an earlier
// failure" the run started at 5000 comes first and failed, the run started at 1000 follows and
// succeeded, and the finding passes. A start with nothing after it is unfinished.
TEST(DoctorLastRun, ReadsHowTheLatestRunEnded) {
  const std::string start = LogLine(1000, util::Level::Info, "Starting KeelCert process...");
  const std::string later_start = LogLine(5000, util::Level::Info, "Starting KeelCert process...");
  const std::string success = LogLine(1010, util::Level::Info, "KeelCert process completed successfully.");
  const std::string failure =
      LogLine(5010, util::Level::Error, "Error executing CLI: failed to get certificate: no certificates found");
  const std::string other = LogLine(900, util::Level::Debug, "Using config file: /x");
  struct Case {
    const char* name;
    std::string log;
    std::string code;
  };
  const Case cases[] = {
      {"empty log", "", "lastRun.none"},
      {"no run yet", other, "lastRun.none"},
      {"succeeded", other + start + success, ""},
      {"failed after an earlier success", start + success + later_start + failure, "lastRun.failed"},
      {"succeeded after an earlier failure", later_start + failure + start + success, ""},
      {"never ended", start, "lastRun.unfinished"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Finding finding = JudgeLastRun(c.log);
    EXPECT_EQ(finding.Code, c.code);
    EXPECT_EQ(finding.Passed, c.code.empty());
  }
  // The reason from the error line has to reach the detail, or the user would learn only that the
  // run failed.
  EXPECT_NE(JudgeLastRun(later_start + failure).Detail.find("no certificates found"), std::string::npos);
}

// The overload for a status record gives the same codes as the one for the log, but the full
// wording is checked here. A record with only a start time reads as unfinished. Of the three
// domains in "domains failed", b.test has no failure of its own and is left out of the text.
TEST(DoctorLastRun, ReadsHowTheRunEndedFromItsStatus) {
  // 1,800,000,000 seconds after the epoch is 2027-01-15T08:00:00Z, the time that appears in every
  // expected detail.
  const util::Instant started = util::Instant::FromUnix(1'800'000'000);
  const models::Error refused{"refused", ""};
  struct Case {
    const char* name;
    models::RunStatus status;
    std::string code;
    std::string detail;
  };
  const Case cases[] = {
      {"ok", {.Started = started, .Outcome = models::RunOutcome::Ok}, "", "the run of 2027-01-15T08:00:00Z succeeded"},
      {"killed",
       {.Started = started},
       "lastRun.unfinished",
       "the run of 2027-01-15T08:00:00Z has not finished, or was killed"},
      {"interrupted",
       {.Started = started, .Outcome = models::RunOutcome::Interrupted},
       "lastRun.unfinished",
       "the run of 2027-01-15T08:00:00Z was stopped by a signal before it finished"},
      {"domains failed",
       {.Started = started,
        .Outcome = models::RunOutcome::Failed,
        .Failure = refused,
        .Domains = {{.Domain = "a.test", .Failure = refused},
                    {.Domain = "b.test"},
                    {.Domain = "c.test", .Failure = refused}}},
       "lastRun.failed",
       "the run of 2027-01-15T08:00:00Z failed for a.test, c.test: refused"},
      {"failed before any domain",
       {.Started = started, .Outcome = models::RunOutcome::Failed, .Failure = models::Error{"no panel", ""}},
       "lastRun.failed",
       "the run of 2027-01-15T08:00:00Z failed: no panel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Finding finding = JudgeLastRun(c.status);
    EXPECT_EQ(finding.Code, c.code);
    EXPECT_EQ(finding.Passed, c.code.empty());
    EXPECT_EQ(finding.Detail, c.detail);
  }
}

// The two moduli after the served certificate are the panel's and then the provider's. Both must
// equal the served one, and a panel that holds none counts as a mismatch.
TEST(DoctorServedCertificate, ComparesWithPanelAndProviderAndCountsDays) {
  const util::Instant now = util::Instant::FromUnix(1'800'000'000);
  const auto served = [&](std::int64_t days_left, std::string modulus, std::string verify_error = "") {
    // The extra 60 seconds keep the remaining time just above a whole number of days, so rounding
    // down still gives days_left. With kExpiresSoonDays the certificate passes and with one day
    // less it is reported. The cases that use 60 days need that threshold to be no higher than 60.
    return ports::ServedCertificate{.Subject = "CN=a.test",
                                    .Issuer = "CN=Test CA",
                                    .NotAfter = util::Instant::FromUnix(now.UnixSeconds() + days_left * kDay + 60),
                                    .VerifyError = std::move(verify_error),
                                    .ModulusSha1 = std::move(modulus)};
  };
  struct Case {
    const char* name;
    CertificateFacts facts;
    std::vector<std::string> codes;
  };
  const Case cases[] = {
      {"as installed and issued", {served(60, "m1"), "m1", "m1", now}, {}},
      {"panel holds another", {served(60, "m1"), "m2", "m1", now}, {"cert.mismatch"}},
      {"provider issued another", {served(60, "m1"), "m1", "m2", now}, {"cert.mismatch"}},
      {"nothing installed", {served(60, "m1"), "", "m1", now}, {"cert.mismatch"}},
      {"expires soon", {served(kExpiresSoonDays - 1, "m1"), "m1", "m1", now}, {"cert.expiresSoon"}},
      {"just outside the threshold", {served(kExpiresSoonDays, "m1"), "m1", "m1", now}, {}},
      {"expired", {served(-2, "m1"), "m1", "m1", now}, {"cert.expired"}},
      {"does not verify", {served(60, "m1", "self-signed certificate"), "m1", "m1", now}, {"cert.untrusted"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FailedCodes(JudgeServedCertificate(c.facts)), c.codes);
  }
}

// Both faults share the code dns.notHere, so only the detail tells a name without an answer from
// one that points to another machine.
TEST(DoctorName, TellsNoAnswerFromAnotherMachine) {
  const Finding unresolved = JudgeName("a.test", {.ResolveError = "Name or service not known"});
  const Finding elsewhere = JudgeName("a.test", {.Addresses = {"192.0.2.7"}, .Local = false});
  const Finding here = JudgeName("a.test", {.Addresses = {"127.0.0.1"}, .Local = true});
  EXPECT_EQ(unresolved.Code, "dns.notHere");
  EXPECT_NE(unresolved.Detail.find("does not resolve"), std::string::npos);
  EXPECT_EQ(elsewhere.Code, "dns.notHere");
  EXPECT_NE(elsewhere.Detail.find("192.0.2.7"), std::string::npos);
  EXPECT_TRUE(here.Passed);
}

// Status 200 is not enough: a site that answers every path with its own page also returns it, so
// the content must match. Failing to write the probe file has a separate code, because then the
// web server is not the cause.
TEST(DoctorValidation, OnlyTheProbeFileItselfPasses) {
  struct Case {
    const char* name;
    ports::ValidationProbe probe;
    std::string code;
  };
  const Case cases[] = {
      {"served", {.Status = 200, .ContentMatched = true}, ""},
      {"forbidden", {.Status = 403}, "validation.blocked"},
      {"rewritten to a page", {.Status = 200, .ContentMatched = false}, "validation.blocked"},
      {"no answer", {.FetchError = "Connection refused"}, "validation.blocked"},
      {"not writable", {.WriteError = "Permission denied"}, "validation.unwritable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(JudgeValidation("a.test", c.probe).Code, c.code);
  }
}

// The flag is true when the redirect is lacking, so false is the good answer. An error in place of
// the flag means that the site could not be asked at all.
TEST(DoctorRedirect, MissingRedirectAndNoAnswerAreTold) {
  EXPECT_EQ(JudgeRedirect("a.test", true).Code, "redirect.missing");
  EXPECT_EQ(JudgeRedirect("a.test", util::Result<bool>(util::Fail("refused"))).Code, "http.unreachable");
  EXPECT_TRUE(JudgeRedirect("a.test", false).Passed);
}

}  // namespace
}  // namespace core::services::doctor
