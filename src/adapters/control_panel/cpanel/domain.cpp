#include <fmt/format.h>

#include "adapters/control_panel/cpanel/panel.hpp"
#include "adapters/control_panel/cpanel/path.hpp"
#include "util/text.hpp"

namespace adapters::control_panel::cpanel {
namespace {

struct FileTarget {
  std::string dir;
  std::string name;
};

// The validation file must be a file strictly below the document root: the location comes
// from the provider, and a ".." must not let it write anywhere else in the account.
util::Result<FileTarget> ValidationFileTarget(const std::string& documentRoot, const std::string& location) {
  std::string_view relative = location;
  if (relative.starts_with('/')) relative.remove_prefix(1);
  if (relative.empty()) return util::Fail("validation file location is empty");
  const std::string root = CleanPath(documentRoot);
  const std::string joined = JoinPath(documentRoot, relative);
  const std::string below = root == "/" ? root : root + "/";
  if (!joined.starts_with(below) || joined.size() == below.size()) {
    return util::Fail(fmt::format("validation file location {} does not name a file below the document root {}",
                                  util::Quote(location), util::Quote(documentRoot)));
  }
  const std::size_t slash = joined.rfind('/');
  return FileTarget{.dir = slash == 0 ? "/" : joined.substr(0, slash), .name = joined.substr(slash + 1)};
}

}  // namespace

util::Result<std::vector<std::string>> CPanel::ListUserDomains() {
  auto api = transport();
  if (!api) return std::unexpected(api.error());
  return (*api)->ListAllDomains(util::CancelToken{});
}

util::Result<std::string> CPanel::documentRoot(const std::string& domain) {
  auto api = transport();
  if (!api) return std::unexpected(api.error());
  auto host = (*api)->DomainInfo(util::CancelToken{}, domain);
  if (!host) return std::unexpected(host.error());
  return host->DocumentRoot;
}

util::Status CPanel::ActivateCertificateForDomain(const std::string& domain,
                                                  std::shared_ptr<const core::models::ActivationChallenge> challenge) {
  if (challenge->Method != core::models::kActivationMethodHttp) {
    return util::Fail("unsupported activation method: " + challenge->Method);
  }
  return setupHTTPValidation(domain, challenge->Label, challenge->Code);
}

util::Status CPanel::setupHTTPValidation(const std::string& domain, const std::string& location,
                                         const std::string& content) {
  auto root = documentRoot(domain);
  if (!root) return util::FailWrap("failed to get domain document root: ", root.error());
  auto target = ValidationFileTarget(*root, location);
  if (!target) return std::unexpected(target.error());
  auto saved = currentApi->SaveFileContent(util::CancelToken{}, target->name, content, target->dir);
  if (!saved) return util::FailWrap("failed to save file content: ", saved.error());
  return {};
}

}  // namespace adapters::control_panel::cpanel
