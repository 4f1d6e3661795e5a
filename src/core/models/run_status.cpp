#include "core/models/run_status.hpp"

#include <array>
#include <utility>

namespace core::models {
namespace {

// The names are the file's stable interface: monitoring scripts match on them.
constexpr std::array<std::pair<RunOutcome, std::string_view>, 4> kOutcomes{{
    {RunOutcome::Running, "running"},
    {RunOutcome::Ok, "ok"},
    {RunOutcome::Failed, "failed"},
    {RunOutcome::Interrupted, "interrupted"},
}};
constexpr std::array<std::pair<DomainAction, std::string_view>, 6> kActions{{
    {DomainAction::None, "none"},
    {DomainAction::Csr, "csr"},
    {DomainAction::Validation, "validation"},
    {DomainAction::Installed, "installed"},
    {DomainAction::Redirect, "redirect"},
    {DomainAction::Failed, "failed"},
}};

template <class Value, std::size_t N>
std::string_view NameIn(const std::array<std::pair<Value, std::string_view>, N>& names, Value value) {
  for (const auto& [known, name] : names) {
    if (known == value) return name;
  }
  return {};
}

template <class Value, std::size_t N>
std::optional<Value> ValueIn(const std::array<std::pair<Value, std::string_view>, N>& names, std::string_view name) {
  for (const auto& [value, known] : names) {
    if (known == name) return value;
  }
  return std::nullopt;
}

}  // namespace

std::string_view OutcomeName(RunOutcome outcome) { return NameIn(kOutcomes, outcome); }
std::optional<RunOutcome> OutcomeNamed(std::string_view name) { return ValueIn(kOutcomes, name); }
std::string_view ActionName(DomainAction action) { return NameIn(kActions, action); }
std::optional<DomainAction> ActionNamed(std::string_view name) { return ValueIn(kActions, name); }

}  // namespace core::models
