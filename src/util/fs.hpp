#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "util/err.hpp"

namespace util {

enum class FileState { Exists, Missing, Unknown };

// As open(2). The static C library's open() follows each O_CLOEXEC open with an fcntl() for
// kernels that ignore the flag, older than any we run on; the log's open-append-close per
// entry would pay it thousands of times a run.
int OpenFile(const std::string& path, int flags, mode_t mode = 0);

// An exclusive lock on a file, held until the object goes. The kernel drops it when the
// process ends, however it ends, so a killed holder never blocks anyone.
class FileLock {
 public:
  explicit FileLock(int fd) : fd_(fd) {}
  FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileLock& operator=(FileLock&&) = delete;
  ~FileLock();

 private:
  int fd_;
};

// File-system access over the real file system. Modes are given before the process's
// file-creation mask, as the system calls take them.
class Fs {
 public:
  Status MkdirAll(const std::string& path, mode_t mode) const;
  // Unknown covers every failure other than "does not exist" (permission denied, ...).
  FileState Stat(const std::string& path) const;
  Result<std::string> ReadFile(const std::string& path) const;
  // Reads a regular file of at most `max_bytes`; anything else (a pipe, a device, a directory,
  // a larger file) is refused without blocking and without reading it.
  Result<std::string> ReadRegularFile(const std::string& path, std::size_t max_bytes) const;
  // Creates the file with `mode` when missing, otherwise truncates it in place.
  Status WriteFile(const std::string& path, const std::string& content, mode_t mode) const;
  // Replaces the file as a whole or not at all: a temporary file beside it is written with
  // `mode`, flushed to disk and renamed over it, then the directory is flushed.
  Status WriteFileAtomic(const std::string& path, const std::string& content, mode_t mode) const;
  // Replaces an existing file as a whole, keeping its mode, owner and group. When the new
  // file cannot be given the old owner and group, the old file is rewritten in place instead,
  // so that nobody who could read it loses access.
  Status ReplaceFileKeepingOwner(const std::string& path, const std::string& content) const;
  // Locks the file (created with `mode` when missing, never through a link) without waiting;
  // nothing comes back when someone else holds the lock.
  Result<std::optional<FileLock>> TryLock(const std::string& path, mode_t mode) const;
  // Removes one file (not a directory); a file that does not exist is no error.
  Status Remove(const std::string& path) const;
  // Removes a file or a whole tree; a path that does not exist is no error.
  Status RemoveAll(const std::string& path) const;
};

// The process-wide instance. It holds no state, so it is constant-initialised and usable
// from the first line of start-up on.
const Fs& GlobalFs();

}  // namespace util
