#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "adapters/control_panel/cpanel/panel.hpp"
#include "adapters/control_panel/cpanel/path.hpp"
#include "util/form_encoding.hpp"
#include "util/fs.hpp"
#include "util/logger.hpp"
#include "util/text.hpp"

namespace adapters::control_panel::cpanel {
namespace {

struct FileTarget {
  std::string Dir;
  std::string Name;
  // Below the document root, from the first directory to the file.
  std::vector<std::string> BelowRoot;
};

// Validation files are the only thing the provider may make the agent write, so they are
// held to what validation needs: a plain name of an inert kind in a directory below
// /.well-known/. The web server runs or obeys other names (index.php, .htaccess, .user.ini,
// cgi-bin/*).
util::Status CheckInertLocation(const std::vector<std::string>& below_root, const std::string& location) {
  const auto refuse = [&location](std::string_view why) {
    return util::Fail(fmt::format("validation file location {} {}", util::Quote(location), why));
  };
  if (below_root.size() < 2 || below_root.front() != ".well-known") {
    return refuse("is not below /.well-known/");
  }
  for (std::size_t i = 1; i < below_root.size(); ++i) {
    const std::string& part = below_root[i];
    const bool plain = std::all_of(part.begin(), part.end(), [](unsigned char c) {
      return std::isalnum(c) != 0 || c == '-' || c == '_' || c == '.';
    });
    if (!plain || part.starts_with('.')) return refuse("has a name that is not plain: " + util::Quote(part));
  }
  const std::string& name = below_root.back();
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && !util::EqualsIgnoreCase(std::string_view(name).substr(dot), ".txt")) {
    return refuse("names a file of a kind the web server may run or obey; only .txt or no extension is written");
  }
  return {};
}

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
  const std::string root = CleanPath(documentRoot);
  const std::size_t slash = joined.rfind('/');
  FileTarget target{.Dir = slash == 0 ? "/" : joined.substr(0, slash),
                    .Name = joined.substr(slash + 1),
                    .BelowRoot = util::Split(std::string_view(joined).substr(root == "/" ? 1 : root.size() + 1), '/')};
  if (auto inert = CheckInertLocation(target.BelowRoot, location); !inert) return std::unexpected(inert.error());
  return target;
}

// cPanel writes as the account, through whatever links the path holds: a link anywhere below
// the document root (.well-known pointing elsewhere, the file pointing at ~/.bashrc) would
// carry the write out of it. An existing file is replaced only when it already holds this
// challenge's content, which is what the agent itself wrote there for it.
util::Status CheckPathOnDisk(const std::string& documentRoot, const FileTarget& target, const std::string& content,
                             const std::string& location) {
  std::string path = CleanPath(documentRoot);
  for (std::size_t i = 0; i < target.BelowRoot.size(); ++i) {
    path += (path == "/" ? "" : "/") + target.BelowRoot[i];
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      const int err = errno;
      if (err == ENOENT) return {};
      return util::Fail(fmt::format("validation file location {}: cannot inspect {}: {}", util::Quote(location),
                                    util::Quote(path), std::strerror(err)));
    }
    if (S_ISLNK(st.st_mode)) {
      return util::Fail(fmt::format("validation file location {} passes through the link {}", util::Quote(location),
                                    util::Quote(path)));
    }
    const bool last = i + 1 == target.BelowRoot.size();
    if (!last) continue;
    if (!S_ISREG(st.st_mode)) {
      return util::Fail(fmt::format("validation file location {} names an existing {} that is not a plain file",
                                    util::Quote(location), util::Quote(path)));
    }
    auto existing = util::GlobalFs().ReadRegularFile(path, content.size());
    if (!existing || *existing != content) {
      return util::Fail(fmt::format("validation file location {} names an existing file that the agent did not write",
                                    util::Quote(location)));
    }
  }
  return {};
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

util::Status CPanel::DeactivateCertificateForDomain(
    const std::string& domain, std::shared_ptr<const core::models::ActivationChallenge> challenge) {
  if (challenge->Method != core::models::kActivationMethodHttp) return {};
  auto root = DocumentRoot(domain);
  if (!root) return util::FailWrap("failed to get domain document root: ", root.error());
  auto target = ValidationFileTarget(*root, challenge->Label);
  if (!target) return std::unexpected(target.error());
  const std::string path = target->Dir + "/" + target->Name;
  if (util::GlobalFs().Stat(path) == util::FileState::Missing) return {};
  // Only a file that is ours: reached without a link and holding this challenge's content.
  if (auto ours = CheckPathOnDisk(*root, *target, challenge->Code, challenge->Label); !ours) return ours;
  return util::GlobalFs().Remove(path);
}

util::Status CPanel::setupHTTPValidation(const std::string& domain, const std::string& location,
                                         const std::string& content) {
  auto root = DocumentRoot(domain);
  if (!root) return util::FailWrap("failed to get domain document root: ", root.error());
  auto target = ValidationFileTarget(*root, location);
  if (!target) return std::unexpected(target.error());
  if (auto safe = CheckPathOnDisk(*root, *target, content, location); !safe) return safe;
  auto saved = currentApi->SaveFileContent(util::CancelToken{}, target->Name, content, target->Dir);
  if (!saved) return util::FailWrap("failed to save file content: ", saved.error());
  return {};
}

}  // namespace adapters::control_panel::cpanel
