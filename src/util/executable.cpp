#include "util/executable.hpp"

#include <filesystem>

namespace util {

Result<std::string> ExecutablePath() {
  std::error_code ec;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return Fail("readlink /proc/self/exe: " + ec.message());
  return path.string();
}

}  // namespace util
