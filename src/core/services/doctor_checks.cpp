/*
 * Turns the facts it is handed into findings: a pass, or a failure with a code, a message and a
 * hint on what to do. The judgments keep no state between calls, and JudgeCron alone asks a probe
 * for a further fact. Inside a judgment the tests go from the most basic premise to the finest,
 * and an early failure mostly ends it, so the order of the tests decides which code is given. The
 * last run can be judged from a status record or from log text, and both ways share the same
 * finding builders. The helpers at the top take apart log lines, URLs and crontab lines.
 */
#include "core/services/doctor_checks.hpp"

#include <cstdint>
#include <string_view>

#include "core/models/result_codes.hpp"
#include "core/models/run_log.hpp"
#include "core/services/cron_command.hpp"
#include "util/text.hpp"

namespace core::services::doctor {
namespace {

using models::Failure;
using models::Finding;
using models::Pass;

constexpr std::int64_t kSecondsPerDay = 24 * 60 * 60;

// A message as the log file writes it: quoted after "msg=", `whole` or only its start.
std::string Logged(std::string_view message, bool whole = true) {
  // With `whole` false the closing quote is left off, so the result also matches messages that go
  // on after the given text.
  return "msg=\"" + std::string(message) + (whole ? "\"" : "");
}

// Four octal digits, highest first: for 0644 the shifts 9, 6, 3 and 0 pick out 0, 6, 4 and 4,
// giving "0644".
std::string OctalMode(unsigned mode) {
  std::string digits;
  for (int shift = 9; shift >= 0; shift -= 3) digits += static_cast<char>('0' + ((mode >> shift) & 07));
  return digits;
}

// Scheme and host only: a URL may carry user information or a path nobody needs to see.
std::string UrlOrigin(std::string_view url) {
  const std::size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return "(no scheme)";
  std::string_view rest = url.substr(scheme_end + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
  return std::string(url.substr(0, scheme_end + 3)) + std::string(rest);
}

// The value of `key="..."` in a log line, escapes left as they are.
std::string LogField(std::string_view line, std::string_view key) {
  const std::string opening = std::string(key) + "=\"";
  const std::size_t start = line.find(opening);
  if (start == std::string_view::npos) return "";
  const std::size_t from = start + opening.size();
  // A backslash skips the character after it, so an escaped quote does not end the value. A
  // backslash at the very end of the line carries `end` one past it, which the std::min below
  // brings back.
  std::size_t end = from;
  while (end < line.size() && line[end] != '"') end += line[end] == '\\' ? 2 : 1;
  return std::string(line.substr(from, std::min(end, line.size()) - from));
}

// The executable a job line runs when its command is "<path> cron"; empty otherwise.
std::string AgentExecutableOf(std::string_view line) {
  const std::string text = util::TrimSpace(line);
  // Comment lines and lines whose last word is not "cron" are no agent jobs. The check for " cron"
  // also guarantees the five characters that are cut off next.
  if (text.empty() || text.starts_with('#') || !text.ends_with(" cron")) return "";
  std::string_view command = std::string_view(text).substr(0, text.size() - 5);
  // Five schedule fields come first in a crontab line; a panel's job list may give the
  // command alone, which never starts with a schedule field.
  for (int field = 0; field < 5 && !command.starts_with('/') && !command.starts_with('\''); ++field) {
    // Drops one schedule field per round and stops early at a slash or a quote. "5 * * * * /opt/a
    // cron" loses five fields and leaves "/opt/a"; a line that runs out of spaces before that has
    // no command and gives an empty result.
    const std::size_t space = command.find(' ');
    if (space == std::string_view::npos) return "";
    command = std::string_view(command).substr(command.find_first_not_of(' ', space));
  }
  std::string path = util::TrimSpace(command);
  // A shell-quoted path is compared and probed without its quotes. The size test keeps a lone
  // quote from counting as both the opening and the closing one.
  if (path.size() >= 2 && path.front() == '\'' && path.back() == '\'') path = path.substr(1, path.size() - 2);
  return path;
}

}  // namespace

// A missing, unreadable, incomplete or non-https credential returns early with Usable still false.
// A wrong file mode is reported but does not stop the judgment, so a verdict can be usable and
// still hold a failure.
CredentialVerdict JudgeCredentials(const ports::CredentialFacts& facts) {
  constexpr const char* kCheck = "credentials";
  const std::string where = util::Quote(facts.Path);
  if (!facts.Exists) {
    return {{Failure(kCheck, models::codes::kConfigMissing, "no credential file at " + where,
                     "register the agent: keelcert-agent register --token <token> --url <provider URL>")},
            false};
  }
  if (!facts.ReadError.empty()) {
    return {{Failure(kCheck, models::codes::kConfigUnreadable, where + " cannot be read: " + facts.ReadError,
                     "restore the file from a backup or register the agent again")},
            false};
  }
  CredentialVerdict verdict;
  // The mask keeps the nine permission bits, so file type bits in Mode do not matter. The
  // comparison is exact: 0640 is reported just as 0644 is.
  if ((facts.Mode & 0777) != 0600) {
    verdict.Findings.push_back(
        Failure("credentialMode", models::codes::kConfigMode,
                where + " has mode " + OctalMode(facts.Mode & 0777) + ": others on the server may read the tokens",
                "chmod 600 " + facts.Path));
  }
  // An absent panel credential means the registration is incomplete, while one that is present but
  // empty is accepted and means that no panel token is used. The two states must stay distinct.
  if (facts.VendorUrl.empty() || facts.VendorToken.empty() || !facts.PanelCredential) {
    verdict.Findings.push_back(Failure(kCheck, models::codes::kConfigNotRegistered,
                                       where + " holds no complete registration (provider URL, provider token and "
                                               "panel credential are all needed)",
                                       "register the agent: keelcert-agent register --token <token> --url <URL>"));
    return verdict;
  }
  if (!util::EqualsIgnoreCase(std::string_view(facts.VendorUrl).substr(0, 8), "https://")) {
    verdict.Findings.push_back(
        Failure(kCheck, models::codes::kConfigInsecureUrl,
                "the provider URL " + UrlOrigin(facts.VendorUrl) + " is not https: the token would travel in the clear",
                "register again with the provider's https:// URL"));
    return verdict;
  }
  // Put in front of a mode failure that may already be in the list, so the verdict on the
  // credential itself is read first.
  verdict.Findings.insert(
      verdict.Findings.begin(),
      Pass(kCheck, where + ": provider " + UrlOrigin(facts.VendorUrl) + ", provider token stored, " +
                       (facts.PanelCredential->empty() ? "no panel token" : "panel token stored")));
  verdict.Usable = true;
  return verdict;
}

// An empty credential counts the same as an absent one here, since both leave no token to use the
// web interface with.
std::string PanelTransport(const ports::CredentialFacts& facts) {
  return facts.PanelCredential && !facts.PanelCredential->empty() ? "web interface (a panel token is stored)"
                                                                  : "command-line tools (no panel token is stored)";
}

// Works on the error's text alone, so it depends on the wording "request execution failed" to
// recognise a request that got no answer. An error without that phrase is taken as a refusal by
// the provider.
Finding JudgeProviderFailure(const std::string& error_text) {
  constexpr const char* kCheck = "provider";
  const std::string lower = util::ToLower(error_text);
  if (lower.find("request execution failed") != std::string::npos) {
    // Only the client's reason counts: the quoted address before it names "certificates".
    const std::size_t quoted = lower.rfind("\": ");
    const std::string reason = quoted == std::string::npos ? lower : lower.substr(quoted);
    if (reason.find("ssl") != std::string::npos || reason.find("certificate") != std::string::npos ||
        reason.find("tls") != std::string::npos) {
      return Failure(kCheck, models::codes::kProviderTls,
                     "the provider's TLS certificate does not verify: " + error_text,
                     "check the server's CA bundle (or SSL_CERT_FILE) and the provider URL");
    }
    return Failure(kCheck, models::codes::kProviderUnreachable, "the provider cannot be reached: " + error_text,
                   "check the server's outbound HTTPS access and DNS");
  }
  return Failure(kCheck, models::codes::kProviderTokenRejected,
                 "the provider refused the stored access token: " + error_text,
                 "register the agent again with a new one-time token");
}

// Reduces the job lines to the executables they run, then requires exactly one that exists and is
// this program. The expected line is built up front because the failures quote it in their hints.
Finding JudgeCron(const CronFacts& facts, ports::DoctorProbes& probes) {
  constexpr const char* kCheck = "cron";
  const std::string expected = kCronSchedule + std::string(" ") + AgentCronCommand(facts.Executable);
  std::vector<std::string> runs;
  for (const std::string& line : facts.Lines) {
    if (std::string path = AgentExecutableOf(line); !path.empty()) runs.push_back(std::move(path));
  }
  if (runs.empty()) {
    return Failure(kCheck, models::codes::kCronMissing, "no scheduled job runs the agent's cron",
                   "add the line: " + expected + " (or run register again)");
  }
  // Counts jobs, not distinct paths, so the same line entered twice is a duplicate too.
  if (runs.size() > 1) {
    return Failure(kCheck, models::codes::kCronDuplicate,
                   std::to_string(runs.size()) + " scheduled jobs run the agent's cron",
                   "keep only the line: " + expected);
  }
  // Tested before the comparison with this program's path, so a job left pointing at a removed
  // file is reported as missing rather than as another program.
  if (!probes.IsExecutableFile(runs.front())) {
    return Failure(kCheck, models::codes::kCronExecutableMissing,
                   "the scheduled job runs " + util::Quote(runs.front()) + ", which is not an executable file",
                   "point the job at " + util::Quote(facts.Executable) + ": " + expected);
  }
  // The paths are compared as text, so a different spelling of the same file's path is reported
  // here as well.
  if (runs.front() != facts.Executable) {
    return Failure(kCheck, models::codes::kCronOtherExecutable,
                   "the scheduled job runs " + util::Quote(runs.front()) + ", not this program",
                   "point the job at " + util::Quote(facts.Executable) + ": " + expected);
  }
  return Pass(kCheck, "one job runs " + util::Quote(runs.front()) + " cron");
}

namespace {

// Shared by both forms of JudgeLastRun, so their findings carry the same check name.
constexpr const char* kLastRunCheck = "lastRun";

Finding LastRunPassed(const std::string& when) { return Pass(kLastRunCheck, "the run of " + when + " succeeded"); }

// `why` is appended directly after "failed", so the caller supplies the leading space or colon.
Finding LastRunFailed(const std::string& when, const std::string& why) {
  return Failure(kLastRunCheck, models::codes::kLastRunFailed, "the run of " + when + " failed" + why,
                 "fix what the failure names; the next hourly run retries");
}

Finding LastRunUnfinished(const std::string& when) {
  return Failure(kLastRunCheck, models::codes::kLastRunUnfinished,
                 "the run of " + when + " has not finished, or was killed",
                 "if no run is in progress, look at the end of the log for why it stopped");
}

}  // namespace

// Outcomes other than Failed return from inside the switch; Failed breaks out to gather its
// details below.
Finding JudgeLastRun(const models::RunStatus& status) {
  const std::string when = status.Started.FormatSeconds();
  switch (status.Outcome) {
    case models::RunOutcome::Ok: return LastRunPassed(when);
    case models::RunOutcome::Running: return LastRunUnfinished(when);
    case models::RunOutcome::Interrupted:
      return Failure(kLastRunCheck, models::codes::kLastRunUnfinished,
                     "the run of " + when + " was stopped by a signal before it finished",
                     "the next hourly run carries on where it stopped");
    case models::RunOutcome::Failed: break;
  }
  // Builds the list with its own lead-in: two failed domains give " for a.example, b.example", and
  // the message reads "failed for a.example, b.example: reason". With no failed domain it stays
  // empty and the colon follows "failed" at once.
  std::string domains;
  for (const auto& domain : status.Domains) {
    if (domain.Failure) domains += (domains.empty() ? " for " : ", ") + domain.Domain;
  }
  return LastRunFailed(when, domains + ": " + (status.Failure ? status.Failure->Message : "no reason recorded"));
}

Finding JudgeLastRun(const std::string& log_text) {
  const std::vector<std::string> lines = util::Split(log_text, '\n');
  // The line count serves as the mark for "no start found", as no valid index can equal it.
  std::size_t start = lines.size();
  for (std::size_t i = lines.size(); i-- > 0;) {
    if (lines[i].find(Logged(models::run_log::kStarted)) != std::string::npos) {
      start = i;
      break;
    }
  }
  if (start == lines.size()) {
    return Failure(kLastRunCheck, models::codes::kLastRunNone, "no certificate run is in the log yet",
                   "wait for the hourly job, or run keelcert-agent cron once");
  }
  const std::string when = LogField(lines[start], "time");
  // The first line after the start that tells of success or failure decides. Reaching the end of
  // the log without either means the run is still going or was cut off.
  for (std::size_t i = start + 1; i < lines.size(); ++i) {
    if (lines[i].find(Logged(models::run_log::kSucceeded)) != std::string::npos) return LastRunPassed(when);
    // The failure message goes on with its reason, so only its start is matched, whereas the start
    // and success messages must match up to the closing quote. The error level is required as
    // well.
    if (lines[i].find("level=error") != std::string::npos && lines[i].find(Logged(models::run_log::kCommandFailed, false)) != std::string::npos) {
      return LastRunFailed(when, ": " + LogField(lines[i], "msg"));
    }
  }
  return LastRunUnfinished(when);
}

// A name that does not resolve and one that resolves elsewhere share a code and differ in message
// and hint. Whether an address is local was settled in the facts; the address list here is just
// for the text.
Finding JudgeName(const std::string& domain, const ports::NameFacts& facts) {
  constexpr const char* kCheck = "dns";
  if (!facts.ResolveError.empty()) {
    return Failure(kCheck, models::codes::kDnsNotHere, domain + " does not resolve: " + facts.ResolveError,
                   "add an A/AAAA record for " + domain + " pointing to this server");
  }
  std::string addresses;
  for (const std::string& address : facts.Addresses) addresses += (addresses.empty() ? "" : " ") + address;
  if (!facts.Local) {
    return Failure(kCheck, models::codes::kDnsNotHere,
                   domain + " resolves to " + addresses + ", none of them this machine",
                   "point the DNS records of " + domain + " to this server");
  }
  return Pass(kCheck, domain + " resolves to " + addresses);
}

// The write error is judged first, because a fetch says nothing about the web server when the
// probe file was not put in place.
Finding JudgeValidation(const std::string& domain, const ports::ValidationProbe& probe) {
  constexpr const char* kCheck = "validation";
  if (!probe.WriteError.empty()) {
    return Failure(kCheck, models::codes::kValidationUnwritable,
                   "the probe file could not be written: " + probe.WriteError,
                   "make the document root of " + domain + " writable by the account");
  }
  const std::string url = "http://" + domain + "/.well-known/pki-validation/";
  if (!probe.FetchError.empty()) {
    return Failure(kCheck, models::codes::kValidationBlocked, url + " cannot be fetched: " + probe.FetchError,
                   "make sure the web server answers plain HTTP for " + domain);
  }
  // Status 200 is not enough: a rewrite rule may answer with some other page, which is then
  // reported as "other content". A 404 is reported as "status 404".
  if (probe.Status != 200 || !probe.ContentMatched) {
    const std::string got = probe.Status == 200 ? "other content" : "status " + std::to_string(probe.Status);
    return Failure(kCheck, models::codes::kValidationBlocked, url + " answered " + got + " instead of the probe file",
                   "let " + url + " be served as plain files (look at rewrite rules in .htaccess)");
  }
  return Pass(kCheck, url + " serves files from the document root");
}

// Gives two findings in a fixed order, one on the certificate's identity and one on its expiry.
// They are independent, so a certificate that does not verify still has its remaining time judged.
std::vector<Finding> JudgeServedCertificate(const CertificateFacts& facts) {
  const ports::ServedCertificate& served = facts.Served;
  std::vector<Finding> findings;
  if (!served.VerifyError.empty()) {
    findings.push_back(Failure("certificate", models::codes::kCertUntrusted,
                               "the served certificate (" + served.Subject + ", by " + served.Issuer +
                                   ") does not verify: " + served.VerifyError,
                               "install the provider's certificate with its chain"));
  } else if (served.ModulusSha1 != facts.InstalledModulusSha1 || served.ModulusSha1 != facts.ProviderModulusSha1) {
    // When the served certificate differs from both, the panel's copy is the one named.
    const char* which = served.ModulusSha1 != facts.InstalledModulusSha1 ? "the panel's installed certificate"
                                                                         : "the provider's latest certificate";
    findings.push_back(
        Failure("certificate", models::codes::kCertMismatch,
                "the served certificate (" + served.Subject + ", by " + served.Issuer + ") is not " + which,
                "let the next run install it, or restart the web server if the panel has it"));
  } else {
    findings.push_back(Pass("certificate", served.Subject + ", by " + served.Issuer + ", as installed and issued"));
  }
  const std::int64_t left = served.NotAfter.UnixSeconds() - facts.Now.UnixSeconds();
  // Whole days, rounded down. With 13 days and 23 hours left, 1206000 / 86400 gives 13, and as
  // 1206000 is below the limit of 14 * 86400 = 1209600 the certificate is flagged. Exactly 14 days
  // left still passes.
  const std::string days = std::to_string(left / kSecondsPerDay);
  // The very second of expiry already counts as expired. This test must precede the next one,
  // which would also hold for negative values.
  if (left <= 0) {
    findings.push_back(Failure("expiry", models::codes::kCertExpired, "expired on " + served.NotAfter.FormatSeconds(),
                               "find why the renewal failed (see lastRun) and run keelcert-agent cron"));
  } else if (left < kExpiresSoonDays * kSecondsPerDay) {
    findings.push_back(Failure("expiry", models::codes::kCertExpiresSoon,
                               days + " days left (expires " + served.NotAfter.FormatSeconds() + ")",
                               "renewal should have happened by now: see lastRun"));
  } else {
    findings.push_back(Pass("expiry", days + " days left"));
  }
  return findings;
}

Finding JudgeRedirect(const std::string& domain, const util::Result<bool>& need_redirect) {
  constexpr const char* kCheck = "redirect";
  // This tests whether the fetch gave an answer at all. The answer itself is read further down,
  // where true means the redirect is still missing.
  if (!need_redirect) {
    return Failure(kCheck, models::codes::kHttpUnreachable,
                   "http://" + domain + " cannot be fetched: " + need_redirect.error().text(),
                   "make sure the web server answers plain HTTP for " + domain);
  }
  if (*need_redirect) {
    return Failure(kCheck, models::codes::kRedirectMissing, "http://" + domain + " does not end on https",
                   "let the next run add the redirect, or check .htaccess for rules placed before it");
  }
  return Pass(kCheck, "http://" + domain + " redirects to https");
}

}  // namespace core::services::doctor
