#include "core/models/site_paths.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "util/form_encoding.hpp"
#include "util/fs.hpp"
#include "util/path.hpp"
#include "util/text.hpp"

namespace core::models {
namespace {

std::unexpected<util::Err> RefuseLocation(const std::string& location, std::string_view why) {
  return util::Fail("validation file location " + util::Quote(location) + " " + std::string(why));
}

// Validation files are the only thing the provider may make the agent write, so they are
// held to what validation needs: a plain name of an inert kind in a directory below
// /.well-known/. The web server runs or obeys other names (index.php, .htaccess, .user.ini,
// cgi-bin/*).
util::Status CheckInertLocation(const std::vector<std::string>& below_root, const std::string& location) {
  if (below_root.size() < 2 || below_root.front() != ".well-known") {
    return RefuseLocation(location, "is not below /.well-known/");
  }
  for (std::size_t i = 1; i < below_root.size(); ++i) {
    const std::string& part = below_root[i];
    const bool plain = std::all_of(part.begin(), part.end(), [](unsigned char c) {
      return std::isalnum(c) != 0 || c == '-' || c == '_' || c == '.';
    });
    if (!plain || part.starts_with('.')) {
      return RefuseLocation(location, "has a name that is not plain: " + util::Quote(part));
    }
  }
  const std::string& name = below_root.back();
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && !util::EqualsIgnoreCase(std::string_view(name).substr(dot), ".txt")) {
    return RefuseLocation(
        location, "names a file of a kind the web server may run or obey; only .txt or no extension is written");
  }
  return {};
}

// A reading of the location must name a file strictly below the document root: the location
// comes from the provider, and a ".." must not let it write anywhere else in the account.
util::Status CheckBelowRoot(const DocumentRoot& root, std::string_view reading, const std::string& location) {
  if (reading.find('\0') != std::string_view::npos) return RefuseLocation(location, "holds a NUL byte");
  const std::string below = root.Path() == "/" ? root.Path() : root.Path() + "/";
  const std::string joined = util::JoinPath(root.text(), reading);
  if (!joined.starts_with(below) || joined.size() == below.size()) {
    return RefuseLocation(location, "does not name a file below the document root " + util::Quote(root.text()));
  }
  const std::string_view last = reading.substr(reading.rfind('/') + 1);
  if (last.empty() || last == "." || last == "..") return RefuseLocation(location, "names a directory, not a file");
  return {};
}

}  // namespace

util::Result<DocumentRoot> DocumentRoot::Check(std::string text) {
  // A relative root would place files by the working directory, and a NUL byte would cut the
  // path short at the system call: neither names a website's directory.
  if (text.find('\0') != std::string::npos) {
    return util::Fail("document root " + util::Quote(text) + " holds a NUL byte");
  }
  if (!text.starts_with('/')) return util::Fail("document root " + util::Quote(text) + " is not an absolute path");
  std::string path = util::CleanPath(text);
  return DocumentRoot(std::move(text), std::move(path));
}

ValidationFile::ValidationFile(std::string location, std::string root, std::string dir, std::string name,
                               std::vector<std::string> below_root)
    : location_(std::move(location)),
      root_(std::move(root)),
      dir_(std::move(dir)),
      name_(std::move(name)),
      path_(dir_ + "/" + name_),
      below_root_(std::move(below_root)) {}

util::Result<ValidationFile> ValidationFile::Check(const DocumentRoot& root, const std::string& location) {
  std::string_view relative = location;
  if (relative.starts_with('/')) relative.remove_prefix(1);
  if (relative.empty()) return util::Fail("validation file location is empty");
  // The panel receives exactly these bytes, but whatever decodes the location once more (the
  // web server serving it, a tool that decodes its arguments) reads "%2e%2e" as "..".
  const std::string decoded = util::FormDecode(relative);
  for (const std::string_view reading : {relative, std::string_view(decoded)}) {
    if (auto checked = CheckBelowRoot(root, reading, location); !checked) return std::unexpected(checked.error());
  }
  const std::string joined = util::JoinPath(root.text(), relative);
  const std::size_t slash = joined.rfind('/');
  std::vector<std::string> below_root =
      util::Split(std::string_view(joined).substr(root.Path() == "/" ? 1 : root.Path().size() + 1), '/');
  if (auto inert = CheckInertLocation(below_root, location); !inert) return std::unexpected(inert.error());
  return ValidationFile(location, root.Path(), slash == 0 ? "/" : joined.substr(0, slash), joined.substr(slash + 1),
                        std::move(below_root));
}

// The panel writes as the account, through whatever links the path holds: a link anywhere
// below the document root (.well-known pointing elsewhere, the file pointing at ~/.bashrc)
// would carry the write out of it. An existing file is replaced only when it already holds
// this challenge's content, which is what the agent itself wrote there for it.
util::Status ValidationFile::CheckOnDisk(std::string_view content) const {
  std::string path = root_;
  for (std::size_t i = 0; i < below_root_.size(); ++i) {
    path += (path == "/" ? "" : "/") + below_root_[i];
    std::error_code ec;
    const std::filesystem::file_status st = std::filesystem::symlink_status(path, ec);
    if (ec) {
      if (ec == std::errc::no_such_file_or_directory) return {};
      return util::Fail("validation file location " + util::Quote(location_) + ": cannot inspect " + util::Quote(path) +
                        ": " + ec.message());
    }
    if (std::filesystem::is_symlink(st)) {
      return RefuseLocation(location_, "passes through the link " + util::Quote(path));
    }
    const bool last = i + 1 == below_root_.size();
    if (!last) continue;
    if (!std::filesystem::is_regular_file(st)) {
      return RefuseLocation(location_, "names an existing " + util::Quote(path) + " that is not a plain file");
    }
    auto existing = util::GlobalFs().ReadRegularFile(path, content.size());
    if (!existing || *existing != content) {
      return RefuseLocation(location_, "names an existing file that the agent did not write");
    }
  }
  return {};
}

util::Result<RuleFile> RuleFile::Check(const DocumentRoot& root, std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.find_first_of(std::string_view("/\0", 2)) != name.npos) {
    return util::Fail("rule file name " + util::Quote(name) + " is not a file name in the document root");
  }
  return RuleFile(util::JoinPath(root.text(), name));
}

}  // namespace core::models
