#pragma once

#include <string>

namespace cli {

// The process-wide variables that the flags fill.
struct Options {
  std::string configPath{};
  std::string token{};
  std::string url{};
  std::string panelCred{};
  std::string presenterName{};
  bool forceUninstall = false;
};

}  // namespace cli
