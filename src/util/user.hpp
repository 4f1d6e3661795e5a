#pragma once

#include <optional>
#include <string>

namespace util {

struct UserRecord {
  std::string Name{};
  std::string Home{};
};

// The current (real) user's record from the user database.
std::optional<UserRecord> LookupCurrentUser();

}  // namespace util
