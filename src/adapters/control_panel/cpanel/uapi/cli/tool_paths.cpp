#include "adapters/control_panel/cpanel/uapi/cli/tool_paths.hpp"

#include <unistd.h>

#include "util/logger.hpp"

namespace adapters::control_panel::cpanel::uapi::cli {

std::string FindTool(std::string_view name, std::span<const std::string_view> directories) {
  std::string first;
  for (const std::string_view directory : directories) {
    std::string path = std::string(directory) + "/" + std::string(name);
    if (first.empty()) first = path;
    if (::access(path.c_str(), X_OK) == 0) {
      util::log::Debug("Using cPanel tool " + path);
      return path;
    }
  }
  util::log::Debug("cPanel tool " + std::string(name) + " not found, trying " + first);
  return first;
}

}  // namespace adapters::control_panel::cpanel::uapi::cli
