#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "util/err.hpp"

namespace util {

enum class FileState { Exists, Missing, Unknown };

// Every temporary file the agent writes is named "." + the name of the file it replaces + this
// mark + the writer's process id + "." + six random characters, in the same folder, so that a
// later run can tell its own leftovers from anything else.
inline constexpr std::string_view kTemporaryMark = ".keelcert-tmp.";

// The steps of a whole-file write, for tests that stop a writer at one of them.
enum class WriteStep { Created, Written, Flushed, Renamed };
using WriteStepHook = void (*)(WriteStep step);
// Null unless a test sets it; called after each step of every whole-file write.
void SetWriteStepHook(WriteStepHook hook);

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

// File-system access over the real file system. Every mode given is the mode the file or
// folder gets, whatever the process's file-creation mask.
class Fs {
 public:
  // Folders it creates get `mode`; existing ones are left as they are.
  Status MkdirAll(const std::string& path, mode_t mode) const;
  // Unknown covers every failure other than "does not exist" (permission denied, ...).
  FileState Stat(const std::string& path) const;
  Result<std::string> ReadFile(const std::string& path) const;
  // Reads a regular file of at most `max_bytes`; anything else (a pipe, a device, a directory,
  // a larger file) is refused without blocking and without reading it.
  Result<std::string> ReadRegularFile(const std::string& path, std::size_t max_bytes) const;
  // Writes the file as a whole or not at all: a temporary file beside it is written with
  // `mode`, flushed to disk and renamed over it, then the folder is flushed. A kill or a full
  // disk at any moment leaves the old file (or none) or the new one, never a part.
  Status WriteFile(const std::string& path, const std::string& content, mode_t mode) const;
  // As WriteFile for an existing file, keeping its mode, owner and group. A file whose owner
  // and group a new file cannot be given is refused and left as it is: rewriting it in place
  // could leave it empty, and a new file could lose its readers.
  Status ReplaceFileKeepingOwner(const std::string& path, const std::string& content) const;
  // Removes the temporary files of `path` that the account's own writers left behind when
  // they were killed: files of the temporary name pattern, owned by the account, whose writer
  // no longer runs or that are older than any run. Nothing else is touched.
  void RemoveLeftovers(const std::string& path) const;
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
