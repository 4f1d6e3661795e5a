#include "adapters/control_panel/cpanel/listings.hpp"
#include "adapters/control_panel/cpanel/panel.hpp"
#include "adapters/control_panel/cpanel/path.hpp"
#include "adapters/redirect/rule_file.hpp"

namespace adapters::control_panel::cpanel {

util::Result<std::string> CPanel::redirectTarget(const std::string& domain) {
  auto root = DocumentRoot(domain);
  if (!root) return std::unexpected(root.error());
  return JoinPath(*root, redirectRuleGenerator->GetTargetFile());
}

util::Status CPanel::EnableRedirect(const std::string& domain) {
  auto path = redirectTarget(domain);
  if (!path) return std::unexpected(path.error());
  return redirect::AddRuleToFile(*path, redirectRuleGenerator->GetRule(domain));
}

util::Result<std::string> CPanel::listedDocumentRoot(uapi::UserAPI& api, const std::string& domain) {
  if (!domains_data_) domains_data_ = api.DomainsData(util::CancelToken{});
  if (!*domains_data_) return std::unexpected(domains_data_->error());
  auto root = ListedDocumentRoot(**domains_data_, domain);
  if (!root) return util::Fail("the domain listing gives no single document root for " + domain);
  return *root;
}

util::Result<bool> CPanel::RedirectInPlace(const std::string& domain) {
  auto api = transport();
  if (!api) return std::unexpected(api.error());
  auto root = listedDocumentRoot(**api, domain);
  if (!root) return std::unexpected(root.error());
  return redirect::RuleInFile(JoinPath(*root, redirectRuleGenerator->GetTargetFile()),
                              redirectRuleGenerator->GetRule(domain));
}

util::Status CPanel::DisableRedirect(const std::string& domain) {
  auto path = redirectTarget(domain);
  if (!path) return std::unexpected(path.error());
  return redirect::RemoveRuleFromFile(*path, redirectRuleGenerator->GetRule(domain));
}

}  // namespace adapters::control_panel::cpanel
