#pragma once

#include <string>
#include <vector>

namespace panel_sim {

// Behaves as the UAPI (version 3) or CPAPI2 (version 2) command-line tool; returns the exit status.
int RunTool(int version, const std::vector<std::string>& args);
// Serves the HTTPS interface; returns the exit status.
int RunServer(const std::vector<std::string>& args);

}  // namespace panel_sim
