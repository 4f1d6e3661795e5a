#include "common/args.hpp"

#include <algorithm>

namespace sim {

util::Result<Args> Args::Parse(const std::vector<std::string>& argv, const std::vector<std::string>& known) {
  Args args;
  for (std::size_t i = 0; i < argv.size(); ++i) {
    const std::string& arg = argv[i];
    if (!arg.starts_with("--")) return util::Fail("unexpected argument: " + arg);
    std::string name = arg.substr(2);
    std::string value;
    if (const auto eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    } else if (i + 1 < argv.size()) {
      value = argv[++i];
    } else {
      return util::Fail("flag --" + name + " needs a value");
    }
    if (std::find(known.begin(), known.end(), name) == known.end()) return util::Fail("unknown flag: --" + name);
    args.values_[name].push_back(value);
  }
  return args;
}

std::string Args::Get(const std::string& name, const std::string& fallback) const {
  auto it = values_.find(name);
  return it == values_.end() ? fallback : it->second.back();
}

std::vector<std::string> Args::All(const std::string& name) const {
  auto it = values_.find(name);
  return it == values_.end() ? std::vector<std::string>{} : it->second;
}

}  // namespace sim
