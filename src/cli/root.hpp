#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "cli/options.hpp"
#include "util/err.hpp"

namespace cli {

// The account's home directory, or empty text when none can be found.
std::string getHomeDirectory();

// Builds the command tree and prepares the default credential file. A home directory that
// cannot be found or prepared ends the process with status 1.
void InitCommandTree();

// Parses the arguments (without the program name), runs the chosen command and returns its
// error or the parser's.
util::Status Execute(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace cli
