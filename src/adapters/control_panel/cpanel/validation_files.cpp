/*
 * Publishes and removes the file that answers an HTTP validation challenge for a domain. Both
 * directions resolve the domain to a checked document root, derive the file from the challenge's
 * label and check what is on disk before touching it. Writing goes through the panel's API, while
 * removal works directly on the file system.
 */
#include <vector>

#include "adapters/control_panel/cpanel/panel.hpp"
#include "util/fs.hpp"
#include "util/logger.hpp"

namespace adapters::control_panel::cpanel {

util::Result<std::vector<std::string>> CPanel::ListUserDomains() {
  auto api = Transport();
  if (!api) return std::unexpected(api.error());
  return (*api)->ListAllDomains(util::CancelToken{});
}

util::Result<std::string> CPanel::DocumentRoot(const std::string& domain) {
  auto root = CheckedDocumentRoot(domain);
  if (!root) return std::unexpected(root.error());
  return root->text();
}

// cPanel cannot describe a parked domain (an alias) on its own
// (https://api.docs.cpanel.net/openapi/cpanel/operation/single_domain_data/); the domain
// listing gives it its website's root.
util::Result<core::models::DocumentRoot> CPanel::CheckedDocumentRoot(const std::string& domain) {
  auto api = Transport();
  if (!api) return std::unexpected(api.error());
  auto host = (*api)->DomainInfo(util::CancelToken{}, domain);
  // Once the panel has described the domain, its answer is final: a root that fails the check is
  // an error, and the listing is not consulted.
  if (host) return core::models::DocumentRoot::Check(host->DocumentRoot);
  auto listed = ListedDocumentRoot(**api, domain);
  if (!listed) {
    util::log::Debugf("No document root for {} in the domain listing: {}", domain, listed.error().text());
    // The caller gets the error of the first, direct query; the reason the listing failed goes
    // only to the debug log.
    return std::unexpected(host.error());
  }
  return listed;
}

util::Status CPanel::ActivateCertificateForDomain(const std::string& domain,
                                                  std::shared_ptr<const core::models::ActivationChallenge> challenge) {
  if (challenge->Method != core::models::kActivationMethodHttp) {
    return util::Fail("unsupported activation method: " + challenge->Method);
  }
  return setupHTTPValidation(domain, challenge->Label, challenge->Code);
}

util::Status CPanel::DeactivateCertificateForDomain(
    const std::string& domain, std::shared_ptr<const core::models::ActivationChallenge> challenge) {
  // Activation refuses other methods and so leaves no file behind for them; there is nothing to
  // undo.
  if (challenge->Method != core::models::kActivationMethodHttp) return {};
  auto root = CheckedDocumentRoot(domain);
  if (!root) return util::FailWrap("failed to get domain document root: ", root.error());
  auto file = core::models::ValidationFile::Check(*root, challenge->Label);
  if (!file) return std::unexpected(file.error());
  // A file already gone counts as success, so deactivation can be repeated. Any other state goes
  // on to the content check.
  if (util::GlobalFs().Stat(file->Path()) == util::FileState::Missing) return {};
  // Only a file that is ours: reached without a link and holding this challenge's content.
  if (auto ours = file->CheckOnDisk(challenge->Code); !ours) return ours;
  return util::GlobalFs().Remove(file->Path());
}

util::Status CPanel::setupHTTPValidation(const std::string& domain, const std::string& location,
                                         const std::string& content) {
  auto root = CheckedDocumentRoot(domain);
  if (!root) return util::FailWrap("failed to get domain document root: ", root.error());
  auto file = core::models::ValidationFile::Check(*root, location);
  if (!file) return std::unexpected(file.error());
  // This check comes before the save, so a path it refuses is not written to.
  if (auto safe = file->CheckOnDisk(content); !safe) return safe;
  auto saved = currentApi->SaveFileContent(util::CancelToken{}, file->Name(), content, file->Dir());
  if (!saved) return util::FailWrap("failed to save file content: ", saved.error());
  return {};
}

}  // namespace adapters::control_panel::cpanel
