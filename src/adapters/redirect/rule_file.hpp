#pragma once

#include <string>

#include "core/models/site_paths.hpp"
#include "util/err.hpp"

namespace adapters::redirect {

// Puts `rule` at the top of the file unless the file already holds it exactly; a missing
// file is created (0644, whatever the process's mask) holding just the rule. The file is
// always replaced whole; temporary files a killed earlier write left beside it are removed.
util::Status AddRuleToFile(const core::models::RuleFile& file, const std::string& rule);

// Whether AddRuleToFile would find the rule there already and write nothing; an error when
// the file cannot be read.
util::Result<bool> RuleInFile(const core::models::RuleFile& file, const std::string& rule);

// Removes every exact copy of `rule`; a missing file is left missing.
util::Status RemoveRuleFromFile(const core::models::RuleFile& file, const std::string& rule);

}  // namespace adapters::redirect
