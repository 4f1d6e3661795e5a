#pragma once

// What the last certificate run did, as the status file beside the credential file tells it
// to whoever monitors the account.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/models/error.hpp"
#include "core/models/ssl_info.hpp"
#include "util/instant.hpp"

namespace core::models {

enum class RunOutcome { Running, Ok, Failed, Interrupted };

// What a domain's cycle did, in the order the steps come; a cycle records every step that acted.
enum class DomainAction { None, Csr, Validation, Installed, Redirect, Failed };

std::string_view OutcomeName(RunOutcome outcome);
std::optional<RunOutcome> OutcomeNamed(std::string_view name);
std::string_view ActionName(DomainAction action);
std::optional<DomainAction> ActionNamed(std::string_view name);

struct InstalledCertificate {
  // Empty when unknown: the panel does not give it for a certificate of its own.
  std::string Serial{};
  util::Instant NotAfter{};
  std::string Issuer{};
};

struct DomainStatus {
  std::string Domain{};
  // The provider's state of the order; absent when it could not be read.
  std::optional<ProviderCertificateState> State{};
  std::optional<InstalledCertificate> Installed{};
  DomainAction Action = DomainAction::None;
  std::optional<Error> Failure{};
};

struct RunStatus {
  std::string Agent{};
  util::Instant Started{};
  std::optional<util::Instant> Finished{};
  RunOutcome Outcome = RunOutcome::Running;
  std::optional<Error> Failure{};
  std::vector<DomainStatus> Domains{};
  // The earliest end of any installed certificate.
  std::optional<util::Instant> NextExpiry{};
};

}  // namespace core::models
