#include "core/models/diagnosis.hpp"

#include <algorithm>

namespace core::models {

bool Diagnosis::Passed() const {
  const auto passed = [](const Finding& finding) { return finding.Passed; };
  return std::ranges::all_of(Checks, passed) && std::ranges::all_of(Domains, [&](const DomainDiagnosis& domain) {
           return std::ranges::all_of(domain.Findings, passed);
         });
}

Finding Pass(std::string check, std::string detail) {
  return Finding{.Check = std::move(check), .Passed = true, .Detail = std::move(detail)};
}

Finding Failure(std::string check, std::string code, std::string detail, std::string remedy) {
  return Finding{.Check = std::move(check),
                 .Passed = false,
                 .Code = std::move(code),
                 .Detail = std::move(detail),
                 .Remedy = std::move(remedy)};
}

}  // namespace core::models
