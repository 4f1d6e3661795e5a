#pragma once

#include <string>

#include "core/ports/redirect_rule_generator.hpp"

namespace adapters::redirect {

// The fixed block of rewrite rules that sends plain-HTTP visitors to HTTPS.
extern const char* const htaccessRule;

class ApacheRuleGenerator : public core::ports::RedirectRuleGenerator {
 public:
  std::string GetRule(const std::string& domain) override;
  std::string GetTargetFile() override;
};

}  // namespace adapters::redirect
