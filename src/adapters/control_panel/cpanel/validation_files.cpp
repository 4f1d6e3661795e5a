#include <fmt/format.h>

#include "adapters/control_panel/cpanel/panel.hpp"
#include "adapters/control_panel/cpanel/path.hpp"
#include "util/form_encoding.hpp"
#include "util/logger.hpp"
#include "util/text.hpp"

namespace adapters::control_panel::cpanel {
namespace {

struct FileTarget {
  std::string dir;
  std::string name;
};

// A reading of the location must name a file strictly below the document root: the location
// comes from the provider, and a ".." must not let it write anywhere else in the account.
util::Status CheckBelowRoot(const std::string& documentRoot, std::string_view reading, const std::string& location) {
  if (reading.find('\0') != std::string_view::npos) {
    return util::Fail(fmt::format("validation file location {} holds a NUL byte", util::Quote(location)));
  }
  const std::string root = CleanPath(documentRoot);
  const std::string below = root == "/" ? root : root + "/";
  const std::string joined = JoinPath(documentRoot, reading);
  if (!joined.starts_with(below) || joined.size() == below.size()) {
    return util::Fail(fmt::format("validation file location {} does not name a file below the document root {}",
                                  util::Quote(location), util::Quote(documentRoot)));
  }
  const std::string_view last = reading.substr(reading.rfind('/') + 1);
  if (last.empty() || last == "." || last == "..") {
    return util::Fail(fmt::format("validation file location {} names a directory, not a file", util::Quote(location)));
  }
  return {};
}

util::Result<FileTarget> ValidationFileTarget(const std::string& documentRoot, const std::string& location) {
  std::string_view relative = location;
  if (relative.starts_with('/')) relative.remove_prefix(1);
  if (relative.empty()) return util::Fail("validation file location is empty");
  // cPanel receives exactly these bytes, but whatever decodes the location once more (the
  // web server serving it, a tool that decodes its arguments) reads "%2e%2e" as "..".
  const std::string decoded = util::FormDecode(relative);
  for (const std::string_view reading : {relative, std::string_view(decoded)}) {
    if (auto checked = CheckBelowRoot(documentRoot, reading, location); !checked) {
      return std::unexpected(checked.error());
    }
  }
  const std::string joined = JoinPath(documentRoot, relative);
  const std::size_t slash = joined.rfind('/');
  return FileTarget{.dir = slash == 0 ? "/" : joined.substr(0, slash), .name = joined.substr(slash + 1)};
}

}  // namespace

util::Result<std::vector<std::string>> CPanel::ListUserDomains() {
  auto api = Transport();
  if (!api) return std::unexpected(api.error());
  return (*api)->ListAllDomains(util::CancelToken{});
}

// cPanel cannot describe a parked domain (an alias) on its own
// (https://api.docs.cpanel.net/openapi/cpanel/operation/single_domain_data/); the domain
// listing gives it its website's root.
util::Result<std::string> CPanel::DocumentRoot(const std::string& domain) {
  auto api = Transport();
  if (!api) return std::unexpected(api.error());
  auto host = (*api)->DomainInfo(util::CancelToken{}, domain);
  if (host) return host->DocumentRoot;
  auto listed = ListedDocumentRoot(**api, domain);
  if (!listed) {
    util::log::Debugf("No document root for {} in the domain listing: {}", domain, listed.error().text());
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

util::Status CPanel::setupHTTPValidation(const std::string& domain, const std::string& location,
                                         const std::string& content) {
  auto root = DocumentRoot(domain);
  if (!root) return util::FailWrap("failed to get domain document root: ", root.error());
  auto target = ValidationFileTarget(*root, location);
  if (!target) return std::unexpected(target.error());
  auto saved = currentApi->SaveFileContent(util::CancelToken{}, target->name, content, target->dir);
  if (!saved) return util::FailWrap("failed to save file content: ", saved.error());
  return {};
}

}  // namespace adapters::control_panel::cpanel
