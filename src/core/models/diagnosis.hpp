#pragma once

#include <string>
#include <vector>

namespace core::models {

// One check's outcome. A failure carries a stable code, one line on what was found and one
// on what to do about it; a pass carries only what was found.
struct Finding {
  std::string Check{};
  bool Passed = false;
  std::string Code{};
  std::string Detail{};
  std::string Remedy{};
};

struct DomainDiagnosis {
  std::string Domain{};
  bool HasOrder = false;
  std::string DocumentRoot{};
  std::vector<Finding> Findings{};
};

struct Diagnosis {
  std::vector<Finding> Checks{};
  std::vector<DomainDiagnosis> Domains{};

  bool Passed() const;
};

Finding Pass(std::string check, std::string detail);
Finding Failure(std::string check, std::string code, std::string detail, std::string remedy);

}  // namespace core::models
