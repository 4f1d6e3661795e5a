#include "adapters/doctor/probe_file.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace adapters::doctor {
namespace {

constexpr const char* kDirectories[] = {".well-known", "pki-validation"};
constexpr mode_t kDirMode = 0755;
constexpr mode_t kFileMode = 0644;

util::Err SystemError(const std::string& what) { return util::Err::Make(what + ": " + std::strerror(errno)); }

}  // namespace

util::Result<std::string> RandomHex(std::size_t bytes) {
  std::string raw(bytes, '\0');
  if (getrandom(raw.data(), raw.size(), 0) != static_cast<ssize_t>(raw.size())) {
    return std::unexpected(SystemError("no random bytes"));
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : raw) {
    hex += kDigits[(static_cast<unsigned char>(c) >> 4) & 0xf];
    hex += kDigits[static_cast<unsigned char>(c) & 0xf];
  }
  return hex;
}

util::Result<ProbeFile> ProbeFile::Create(const std::string& document_root) {
  ProbeFile probe;
  const int root = ::open(document_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) return std::unexpected(SystemError("cannot open the document root " + document_root));
  probe.levels_.push_back({.Fd = root});
  for (const char* name : kDirectories) {
    const int parent = probe.levels_.back().Fd;
    bool made = ::mkdirat(parent, name, kDirMode) == 0;
    if (!made && errno != EEXIST) return std::unexpected(SystemError(std::string("cannot create ") + name));
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      const util::Err err = SystemError(std::string(name) + " is not a plain directory");
      if (made) ::unlinkat(parent, name, AT_REMOVEDIR);
      return std::unexpected(err);
    }
    probe.levels_.push_back({.Fd = fd, .Name = name, .Made = made});
  }
  auto name = RandomHex(16);
  auto content = RandomHex(32);
  if (!name || !content) return std::unexpected(name ? content.error() : name.error());
  const int file =
      ::openat(probe.levels_.back().Fd, name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
  if (file < 0) return std::unexpected(SystemError("cannot create the probe file"));
  probe.name_ = std::move(*name);
  probe.content_ = std::move(*content);
  // The web server runs as another user: the file must be readable whatever the umask says.
  const bool written = ::fchmod(file, kFileMode) == 0 && ::write(file, probe.content_.data(), probe.content_.size()) ==
                                                             static_cast<ssize_t>(probe.content_.size());
  const util::Err err = SystemError("cannot write the probe file");
  ::close(file);
  if (!written) return std::unexpected(err);
  return probe;
}

ProbeFile::ProbeFile(ProbeFile&& other) noexcept
    : levels_(std::exchange(other.levels_, {})),
      name_(std::exchange(other.name_, {})),
      content_(std::move(other.content_)) {}

ProbeFile::~ProbeFile() {
  if (!name_.empty()) ::unlinkat(levels_.back().Fd, name_.c_str(), 0);
  for (std::size_t i = levels_.size(); i-- > 0;) {
    ::close(levels_[i].Fd);
    if (levels_[i].Made) ::unlinkat(levels_[i - 1].Fd, levels_[i].Name.c_str(), AT_REMOVEDIR);
  }
}

std::string ProbeFile::UrlPath() const { return "/.well-known/pki-validation/" + name_; }

}  // namespace adapters::doctor
