#include "adapters/control_panel/cpanel/listings.hpp"
#include "adapters/control_panel/cpanel/panel.hpp"
#include "adapters/redirect/rule_file.hpp"

namespace adapters::control_panel::cpanel {

util::Result<core::models::RuleFile> CPanel::RedirectTarget(const std::string& domain) {
  auto root = CheckedDocumentRoot(domain);
  if (!root) return std::unexpected(root.error());
  return core::models::RuleFile::Check(*root, redirectRuleGenerator->GetTargetFile());
}

util::Status CPanel::EnableRedirect(const std::string& domain) {
  auto file = RedirectTarget(domain);
  if (!file) return std::unexpected(file.error());
  return redirect::AddRuleToFile(*file, redirectRuleGenerator->GetRule(domain));
}

util::Result<core::models::DocumentRoot> CPanel::ListedDocumentRoot(uapi::UserAPI& api, const std::string& domain) {
  if (!document_roots_) {
    auto listing = api.DomainsData(util::CancelToken{});
    if (listing) {
      document_roots_ = DocumentRootsByName(*listing);
    } else {
      document_roots_ = std::unexpected(listing.error());
    }
  }
  if (!*document_roots_) return std::unexpected(document_roots_->error());
  auto root = (*document_roots_)->RootOf(domain);
  if (!root) return util::Fail("the domain listing gives no single document root for " + domain);
  return core::models::DocumentRoot::Check(*root);
}

util::Result<bool> CPanel::RedirectInPlace(const std::string& domain) {
  auto api = Transport();
  if (!api) return std::unexpected(api.error());
  auto root = ListedDocumentRoot(**api, domain);
  if (!root) return std::unexpected(root.error());
  auto file = core::models::RuleFile::Check(*root, redirectRuleGenerator->GetTargetFile());
  if (!file) return std::unexpected(file.error());
  return redirect::RuleInFile(*file, redirectRuleGenerator->GetRule(domain));
}

util::Status CPanel::DisableRedirect(const std::string& domain) {
  auto file = RedirectTarget(domain);
  if (!file) return std::unexpected(file.error());
  return redirect::RemoveRuleFromFile(*file, redirectRuleGenerator->GetRule(domain));
}

}  // namespace adapters::control_panel::cpanel
