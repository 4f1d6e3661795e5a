/*
 * Looks up the real user's name and home directory; an error or missing entry gives nullopt.
 */
#include "util/user.hpp"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace util {

std::optional<UserRecord> LookupCurrentUser() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd record{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &record, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return std::nullopt;
  }
  // The record's pointers lead into `buffer`, so the strings are copied out.
  return UserRecord{record.pw_name != nullptr ? record.pw_name : "", record.pw_dir != nullptr ? record.pw_dir : ""};
}

}  // namespace util
