#include "util/format_value.hpp"

namespace util {

std::string FormatList(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ' ';
    out += items[i];
  }
  out += ']';
  return out;
}

RecordText& RecordText::Field(std::string_view name, std::string_view value) {
  if (text_.size() > 1) text_ += ' ';
  text_.append(name).append(":").append(value);
  return *this;
}

}  // namespace util
