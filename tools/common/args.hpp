#pragma once

#include <map>
#include <string>
#include <vector>

#include "util/err.hpp"

namespace sim {

// Flags of the form --name value or --name=value; a flag may repeat. Anything else is refused,
// since the stand-ins take no positional arguments after their mode.
class Args {
 public:
  static util::Result<Args> Parse(const std::vector<std::string>& argv, const std::vector<std::string>& known);

  std::string Get(const std::string& name, const std::string& fallback = "") const;
  std::vector<std::string> All(const std::string& name) const;

 private:
  std::map<std::string, std::vector<std::string>> values_;
};

}  // namespace sim
