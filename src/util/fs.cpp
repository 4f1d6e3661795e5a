#include "util/fs.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <limits>

#include "util/limits.hpp"

namespace util {
namespace {

constinit const Fs kFs{};
constinit WriteStepHook g_write_step_hook = nullptr;

void Reached(WriteStep step) {
  if (g_write_step_hook != nullptr) g_write_step_hook(step);
}

struct SplitPath {
  std::string Dir;
  std::string Name;
};

SplitPath Split(const std::string& path) {
  const std::filesystem::path target(path);
  return {target.has_parent_path() ? target.parent_path().string() : ".", target.filename().string()};
}

std::string TemporaryPrefix(const std::string& name) { return "." + name + std::string(kTemporaryMark); }

Err SysErr(const std::string& op, const std::string& path, int err) {
  return Err::Make(op + " " + path + ": " + std::strerror(err));
}

Status WriteAllTo(int fd, const std::string& path, const std::string& content) {
  std::size_t written = 0;
  while (written < content.size()) {
    const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(SysErr("write", path, errno));
    }
    written += static_cast<std::size_t>(n);
  }
  return {};
}

Status SyncDirectory(const std::string& dir) {
  const int fd = OpenFile(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(SysErr("open", dir, errno));
  const int rc = ::fsync(fd);
  const int err = errno;
  ::close(fd);
  if (rc != 0) return std::unexpected(SysErr("sync", dir, err));
  return {};
}

// Writes a new file beside `path`, lets `prepare` set its attributes, flushes it and renames
// it over `path`, so that the file is replaced as a whole or not at all.
Status ReplaceThroughTemporary(const std::string& path, const std::string& content,
                               const std::function<Status(int fd, const std::string& temp)>& prepare) {
  const auto [dir, name] = Split(path);
  std::string temp = dir + "/" + TemporaryPrefix(name) + std::to_string(::getpid()) + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return std::unexpected(SysErr("create temporary file in", dir, errno));
  Reached(WriteStep::Created);
  Status done = WriteAllTo(fd, temp, content);
  if (done) done = prepare(fd, temp);
  if (done) Reached(WriteStep::Written);
  if (done && ::fsync(fd) != 0) done = std::unexpected(SysErr("sync", temp, errno));
  if (::close(fd) != 0 && done) done = std::unexpected(SysErr("close", temp, errno));
  if (done) Reached(WriteStep::Flushed);
  if (done && ::rename(temp.c_str(), path.c_str()) != 0) done = std::unexpected(SysErr("rename", temp, errno));
  if (!done) {
    ::unlink(temp.c_str());
    return done;
  }
  Reached(WriteStep::Renamed);
  return SyncDirectory(dir);
}

// The process id a temporary name carries, or 0 when the name holds none.
pid_t WriterOf(std::string_view name, std::string_view prefix) {
  name.remove_prefix(prefix.size());
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
  return error == std::errc() && end != name.data() + name.size() && *end == '.' ? pid : 0;
}

bool Running(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

}  // namespace

int OpenFile(const std::string& path, int flags, mode_t mode) { return ::openat(AT_FDCWD, path.c_str(), flags, mode); }

Status Fs::MkdirAll(const std::string& path, mode_t mode) const {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return std::unexpected(SysErr("mkdir", path, ENOTDIR));
  }
  const std::filesystem::path fs_path(path);
  if (const auto parent = fs_path.parent_path(); !parent.empty() && parent != fs_path) {
    if (auto made = MkdirAll(parent.string(), mode); !made) return made;
  }
  if (::mkdir(path.c_str(), mode) != 0) {
    if (errno == EEXIST) return {};
    return std::unexpected(SysErr("mkdir", path, errno));
  }
  // The mask would narrow the mode: a folder the web server reads must stay readable.
  if (::chmod(path.c_str(), mode) != 0) return std::unexpected(SysErr("chmod", path, errno));
  return {};
}

FileState Fs::Stat(const std::string& path) const {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return FileState::Exists;
  return errno == ENOENT ? FileState::Missing : FileState::Unknown;
}

namespace {

// Reads `fd` to its end, closing it either way; more than `limit` bytes is an error.
Result<std::string> ReadToEnd(int fd, const std::string& path, std::size_t limit) {
  std::string content;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      return std::unexpected(SysErr("read", path, err));
    }
    if (n == 0) break;
    if (content.size() + static_cast<std::size_t>(n) > limit) {
      ::close(fd);
      return Fail(path + " is larger than " + std::to_string(limit) + " bytes");
    }
    content.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return content;
}

}  // namespace

Result<std::string> Fs::ReadFile(const std::string& path) const {
  const int fd = OpenFile(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(SysErr("open", path, errno));
  return ReadToEnd(fd, path, std::numeric_limits<std::size_t>::max());
}

Result<std::string> Fs::ReadRegularFile(const std::string& path, std::size_t max_bytes) const {
  const int fd = OpenFile(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::unexpected(SysErr("open", path, errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return std::unexpected(SysErr("stat", path, err));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return Fail(path + " is not a regular file");
  }
  // Read to the end, not to the stated size: a file may grow while it is read.
  return ReadToEnd(fd, path, max_bytes);
}

Status Fs::WriteFile(const std::string& path, const std::string& content, mode_t mode) const {
  return ReplaceThroughTemporary(path, content, [mode](int fd, const std::string& temp) -> Status {
    if (::fchmod(fd, mode) != 0) return std::unexpected(SysErr("chmod", temp, errno));
    return {};
  });
}

Status Fs::ReplaceFileKeepingOwner(const std::string& path, const std::string& content) const {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::unexpected(SysErr("stat", path, errno));
  return ReplaceThroughTemporary(path, content, [&](int fd, const std::string&) -> Status {
    // Owner first: a change of owner clears the set-id bits that the mode may then restore.
    if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
      const std::string reason = std::strerror(errno);
      return Fail("not rewriting " + path + ": a new file cannot be given its owner " + std::to_string(st.st_uid) +
                  " and group " + std::to_string(st.st_gid) + " (" + reason +
                  "), and rewriting it in place could leave it empty; it was left as it is");
    }
    if (::fchmod(fd, st.st_mode & 07777) != 0) return std::unexpected(SysErr("chmod", path, errno));
    return {};
  });
}

void Fs::RemoveLeftovers(const std::string& path) const {
  const auto [dir, name] = Split(path);
  const std::string prefix = TemporaryPrefix(name);
  DIR* listing = ::opendir(dir.c_str());
  if (listing == nullptr) return;
  const time_t now = ::time(nullptr);
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view entry_name(entry->d_name);
    const pid_t writer = entry_name.starts_with(prefix) ? WriterOf(entry_name, prefix) : 0;
    if (writer == 0) continue;
    struct stat st {};
    if (::fstatat(::dirfd(listing), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    const bool old = now - st.st_mtime > limits::kTemporaryFileAge.count();
    if (old || !Running(writer)) (void)::unlinkat(::dirfd(listing), entry->d_name, 0);
  }
  ::closedir(listing);
}

Result<std::optional<FileLock>> Fs::TryLock(const std::string& path, mode_t mode) const {
  const int fd = OpenFile(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return std::unexpected(SysErr("open", path, errno));
  FileLock lock(fd);
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return std::nullopt;
    if (errno != EINTR) return std::unexpected(SysErr("lock", path, errno));
  }
  return std::optional<FileLock>(std::move(lock));
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);
}

Status Fs::Remove(const std::string& path) const {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return std::unexpected(SysErr("remove", path, errno));
  return {};
}

Status Fs::RemoveAll(const std::string& path) const {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
  if (ec) return Fail("remove " + path + ": " + ec.message());
  return {};
}

const Fs& GlobalFs() { return kFs; }

void SetWriteStepHook(WriteStepHook hook) { g_write_step_hook = hook; }

}  // namespace util
