/*
 * Opens a log file for appending and hands its descriptor to the caller, who must close it.
 * OpenLogFile has OpenFolder walk the path one folder at a time, making missing ones, and then
 * works relative to that folder's descriptor, so checks, rename and reopening all concern the same
 * folder. Checks are made on open descriptors, not on paths.
 */
#include "util/log_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

namespace util {
namespace {

constexpr mode_t kFolderMode = 0755;
constexpr mode_t kFileMode = 0644;

// Closes the descriptor when it goes.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int Get() const { return fd_; }
  // Leaves -1 behind, so the destructor does not close what the caller now owns.
  int Release() { return std::exchange(fd_, -1); }
  void Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

std::string Why(const std::string& path, int err) {
  if (err == ELOOP || err == ENOTDIR) return path + " is reached through a link or is no folder";
  return path + ": " + std::strerror(err);
}

// Steps from `at` into the folder `name`, making it when missing.
int EnterFolder(int at, const std::string& name) {
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::openat(at, name.c_str(), kFlags);
  if (fd >= 0 || errno != ENOENT) return fd;
  // EEXIST means another process made the folder in between; the second open takes it under the
  // same flags, so a link is still refused.
  if (::mkdirat(at, name.c_str(), kFolderMode) != 0 && errno != EEXIST) return -1;
  fd = ::openat(at, name.c_str(), kFlags);
  // mkdirat is subject to the umask: under 077 the folder would come out as 0700 instead of 0755.
  if (fd >= 0) (void)::fchmod(fd, kFolderMode);
  return fd;
}

Result<int> OpenFolder(const std::filesystem::path& dir) {
  Fd fd(::open(dir.is_absolute() ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  std::filesystem::path reached = dir.is_absolute() ? "/" : "";
  for (const auto& part : dir.relative_path()) {
    if (part.empty() || part == ".") continue;
    reached /= part;
    if (fd.Get() < 0) break;
    // The child is opened before Reset closes its parent, which openat still needs.
    fd.Reset(EnterFolder(fd.Get(), part.string()));
    if (fd.Get() < 0) return Fail(Why(reached.string(), errno));
  }
  if (fd.Get() < 0) return Fail(Why(dir.string(), errno));
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) return Fail(Why(dir.string(), errno));
  if (st.st_uid != ::geteuid()) return Fail(dir.string() + " belongs to someone else");
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return Fail("others can write " + dir.string());
  return fd.Release();
}

int OpenIn(int dir, const std::string& name) {
  // O_NONBLOCK keeps the open from waiting for a reader when the name is a FIFO.
  constexpr int kFlags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  const int fd = ::openat(dir, name.c_str(), kFlags);
  if (fd >= 0 || errno != ENOENT) return fd;
  // O_EXCL makes this succeed only for a file created here, so fchmod never touches an existing
  // one. If another process was first, its file is opened instead.
  const int created = ::openat(dir, name.c_str(), kFlags | O_CREAT | O_EXCL, kFileMode);
  if (created >= 0) (void)::fchmod(created, kFileMode);
  if (created < 0 && errno == EEXIST) return ::openat(dir, name.c_str(), kFlags);
  return created;
}

}  // namespace

Result<int> OpenLogFile(const std::string& path, off_t rotate_at) {
  const std::filesystem::path file(path);
  auto dir = OpenFolder(file.has_parent_path() ? file.parent_path() : ".");
  if (!dir) return std::unexpected(dir.error());
  const Fd folder(*dir);
  const std::string name = file.filename().string();
  Fd fd(OpenIn(folder.Get(), name));
  if (fd.Get() < 0) return Fail(Why(path, errno));
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) return Fail(Why(path, errno));
  // A link count other than 1 means the file has a second name elsewhere or has already been
  // deleted.
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1) {
    return Fail(path + " is not a file of the account's own");
  }
  // The hourly job appends for as long as the account exists; one older file is kept.
  if (rotate_at > 0 && st.st_size >= rotate_at) {
    // The rename replaces an earlier .1 file. A rotate_at of 0 or less turns rotation off.
    if (::renameat(folder.Get(), name.c_str(), folder.Get(), (name + ".1").c_str()) != 0) {
      return Fail(Why(path, errno));
    }
    // The old descriptor follows the renamed file, so the name must be opened again to get a new
    // one.
    fd.Reset(OpenIn(folder.Get(), name));
    if (fd.Get() < 0) return Fail(Why(path, errno));
  }
  return fd.Release();
}

}  // namespace util
