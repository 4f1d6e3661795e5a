#pragma once

// The two value forms that log lines use: a list as "[a b c]", and a record with its field
// names as "{Name:value Name:value}"; an absent reference prints as "<nil>".

#include <string>
#include <string_view>
#include <vector>

namespace util {

inline constexpr std::string_view kNil = "<nil>";

std::string FormatList(const std::vector<std::string>& items);

class RecordText {
 public:
  RecordText& Field(std::string_view name, std::string_view value);
  std::string Str() const { return text_ + "}"; }

 private:
  std::string text_ = "{";
};

}  // namespace util
