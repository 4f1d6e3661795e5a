#pragma once

// The doctor's judgments: facts in, findings out. Kept apart from the orchestration so each
// rule can be read (and tested) on its own.

#include <string>
#include <vector>

#include "core/models/diagnosis.hpp"
#include "core/models/run_status.hpp"
#include "core/models/ssl_info.hpp"
#include "core/ports/doctor_probes.hpp"

namespace core::services::doctor {

// A certificate this close to its end is flagged: the hourly run renews well before, so a
// served certificate this old means renewal is not getting through.
inline constexpr int kExpiresSoonDays = 14;

// The findings on the credential file; `usable` says whether the later checks can use it.
struct CredentialVerdict {
  std::vector<models::Finding> Findings{};
  bool Usable = false;
};
CredentialVerdict JudgeCredentials(const ports::CredentialFacts& facts);

// How the panel is reached with the stored credential, and why.
std::string PanelTransport(const ports::CredentialFacts& facts);

// Sorts a provider failure into unreachable, TLS and a rejected token.
models::Finding JudgeProviderFailure(const std::string& error_text);

// `lines` are the account's scheduled jobs; `executable` is this program's path.
struct CronFacts {
  std::vector<std::string> Lines{};
  std::string Executable{};
};
models::Finding JudgeCron(const CronFacts& facts, ports::DoctorProbes& probes);

// The last scheduled run, from its status file.
models::Finding JudgeLastRun(const models::RunStatus& status);
// The same from the text of its log, where no status file is.
models::Finding JudgeLastRun(const std::string& log_text);

models::Finding JudgeName(const std::string& domain, const ports::NameFacts& facts);
models::Finding JudgeValidation(const std::string& domain, const ports::ValidationProbe& probe);

// What the served certificate says against the panel's installed one and the provider's latest.
struct CertificateFacts {
  ports::ServedCertificate Served{};
  std::string InstalledModulusSha1{};
  std::string ProviderModulusSha1{};
  util::Instant Now{};
};
std::vector<models::Finding> JudgeServedCertificate(const CertificateFacts& facts);

models::Finding JudgeRedirect(const std::string& domain, const util::Result<bool>& need_redirect);

}  // namespace core::services::doctor
