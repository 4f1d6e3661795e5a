#include "adapters/doctor/diagnosis_output.hpp"

#include <fmt/format.h>

#include "util/json.hpp"
#include "util/text.hpp"

namespace adapters::doctor {
namespace {

using core::models::Diagnosis;
using core::models::Finding;
using util::json::OrderedJson;

constexpr std::size_t kCheckColumn = 13;

void AppendFinding(std::string& out, const Finding& finding, const char* indent) {
  if (finding.Passed) {
    out += fmt::format("{}[ ok ] {:<{}} {}\n", indent, finding.Check, kCheckColumn, util::ForTerminal(finding.Detail));
    return;
  }
  out += fmt::format("{}[FAIL] {:<{}} {} ({})\n", indent, finding.Check, kCheckColumn,
                     util::ForTerminal(finding.Detail), finding.Code);
  out += fmt::format("{}       {:<{}} -> {}\n", indent, "", kCheckColumn, finding.Remedy);
}

OrderedJson FindingJson(const Finding& finding) {
  OrderedJson out{{"check", finding.Check}, {"passed", finding.Passed}};
  if (!finding.Passed) out["code"] = finding.Code;
  out["detail"] = finding.Detail;
  if (!finding.Passed) out["remedy"] = finding.Remedy;
  return out;
}

OrderedJson FindingsJson(const std::vector<Finding>& findings) {
  OrderedJson out = OrderedJson::array();
  for (const Finding& finding : findings) out.push_back(FindingJson(finding));
  return out;
}

}  // namespace

std::string FormatChecklist(const Diagnosis& diagnosis) {
  std::string out;
  std::size_t total = 0;
  std::size_t failed = 0;
  const auto add = [&](const Finding& finding, const char* indent) {
    AppendFinding(out, finding, indent);
    ++total;
    failed += finding.Passed ? 0 : 1;
  };
  for (const Finding& finding : diagnosis.Checks) add(finding, "");
  for (const auto& domain : diagnosis.Domains) {
    if (!domain.HasOrder) {
      out += fmt::format("{}: no order at the provider, not checked\n", domain.Domain);
      continue;
    }
    out +=
        fmt::format("{} ({})\n", domain.Domain, domain.DocumentRoot.empty() ? "no document root" : domain.DocumentRoot);
    for (const Finding& finding : domain.Findings) add(finding, "  ");
  }
  out += failed == 0 ? fmt::format("All {} checks passed.\n", total)
                     : fmt::format("{} of {} checks failed.\n", failed, total);
  return out;
}

std::string FormatDiagnosisJson(const Diagnosis& diagnosis) {
  OrderedJson domains = OrderedJson::array();
  for (const auto& domain : diagnosis.Domains) {
    domains.push_back(OrderedJson{{"domain", domain.Domain},
                                  {"hasOrder", domain.HasOrder},
                                  {"documentRoot", domain.DocumentRoot},
                                  {"checks", FindingsJson(domain.Findings)}});
  }
  const OrderedJson out{
      {"passed", diagnosis.Passed()}, {"checks", FindingsJson(diagnosis.Checks)}, {"domains", std::move(domains)}};
  return util::json::DumpHtmlSafe(out);
}

}  // namespace adapters::doctor
