#pragma once

#include <string>

namespace core::ports {

// Produces the web-server rule that sends a domain's plain-HTTP visitors to HTTPS.
class RedirectRuleGenerator {
 public:
  virtual ~RedirectRuleGenerator() = default;

  virtual std::string GetRule(const std::string& domain) = 0;
  // Relative to the domain's document root.
  virtual std::string GetTargetFile() = 0;
};

}  // namespace core::ports
