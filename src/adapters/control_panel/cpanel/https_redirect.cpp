#include "adapters/control_panel/cpanel/panel.hpp"
#include "adapters/control_panel/cpanel/path.hpp"
#include "adapters/redirect/rule_file.hpp"

namespace adapters::control_panel::cpanel {

util::Result<std::string> CPanel::redirectTarget(const std::string& domain) {
  auto root = documentRoot(domain);
  if (!root) return std::unexpected(root.error());
  return JoinPath(*root, redirectRuleGenerator->GetTargetFile());
}

util::Status CPanel::EnableRedirect(const std::string& domain) {
  auto path = redirectTarget(domain);
  if (!path) return std::unexpected(path.error());
  return redirect::AddRuleToFile(*path, redirectRuleGenerator->GetRule(domain));
}

util::Status CPanel::DisableRedirect(const std::string& domain) {
  auto path = redirectTarget(domain);
  if (!path) return std::unexpected(path.error());
  return redirect::RemoveRuleFromFile(*path, redirectRuleGenerator->GetRule(domain));
}

}  // namespace adapters::control_panel::cpanel
