#include "adapters/control_panel/cpanel/listings.hpp"
#include "adapters/control_panel/cpanel/panel.hpp"
#include "adapters/control_panel/cpanel/path.hpp"
#include "adapters/redirect/rule_file.hpp"

namespace adapters::control_panel::cpanel {

util::Result<std::string> CPanel::RedirectTarget(const std::string& domain) {
  auto root = DocumentRoot(domain);
  if (!root) return std::unexpected(root.error());
  return JoinPath(*root, redirectRuleGenerator->GetTargetFile());
}

util::Status CPanel::EnableRedirect(const std::string& domain) {
  auto path = RedirectTarget(domain);
  if (!path) return std::unexpected(path.error());
  return redirect::AddRuleToFile(*path, redirectRuleGenerator->GetRule(domain));
}

util::Result<std::string> CPanel::ListedDocumentRoot(uapi::UserAPI& api, const std::string& domain) {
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
  return *root;
}

util::Result<bool> CPanel::RedirectInPlace(const std::string& domain) {
  auto api = Transport();
  if (!api) return std::unexpected(api.error());
  auto root = ListedDocumentRoot(**api, domain);
  if (!root) return std::unexpected(root.error());
  return redirect::RuleInFile(JoinPath(*root, redirectRuleGenerator->GetTargetFile()),
                              redirectRuleGenerator->GetRule(domain));
}

util::Status CPanel::DisableRedirect(const std::string& domain) {
  auto path = RedirectTarget(domain);
  if (!path) return std::unexpected(path.error());
  return redirect::RemoveRuleFromFile(*path, redirectRuleGenerator->GetRule(domain));
}

}  // namespace adapters::control_panel::cpanel
