#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace net {

// Header fields in arrival order; names compare without regard to case.
class HeaderList {
 public:
  void Add(std::string name, std::string value) { fields_.emplace_back(std::move(name), std::move(value)); }
  void Clear() { fields_.clear(); }
  // The first value of the named field.
  std::optional<std::string> Find(std::string_view name) const;

 private:
  std::vector<std::pair<std::string, std::string>> fields_;
};

// "content-TYPE" becomes "Content-Type"; a name that is not a valid token stays as it is.
std::string CanonicalHeaderKey(std::string_view name);
bool IsToken(std::string_view text);
// No control characters other than horizontal tab, so a value cannot start a new header.
bool IsValidHeaderValue(std::string_view value);
// application/json, text/json, application/problem+json and the like, parameters allowed.
bool IsJsonContentType(std::string_view content_type);

}  // namespace net
