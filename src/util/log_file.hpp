#pragma once

#include <sys/types.h>

#include <string>

#include "util/err.hpp"

namespace util {

// Opens the log file for appending: its folder (made 0755 when missing) and the file (made
// 0644) are reached without following a link at any step, and are used only when the folder
// belongs to the account and no one else may write it, and the file is a regular file of the
// account's own. In a shared working directory another user could otherwise point the log at
// any file the account may write. With `rotate_at` above 0, a file of that size or more is
// first renamed to the same name + ".1". The error says why the log cannot be used.
Result<int> OpenLogFile(const std::string& path, off_t rotate_at);

}  // namespace util
