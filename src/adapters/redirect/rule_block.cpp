#include "adapters/redirect/rule_block.hpp"

namespace adapters::redirect {
namespace {

// The length of the copy of `rule` that starts exactly at `at`, if one does.
std::optional<std::size_t> MatchAt(std::string_view content, std::string_view rule, std::size_t at) {
  std::size_t pos = at;
  for (const char expected : rule) {
    if (expected == '\n' && content.substr(pos, 2) == "\r\n") {
      pos += 2;
    } else if (pos < content.size() && content[pos] == expected) {
      ++pos;
    } else {
      return std::nullopt;
    }
  }
  return pos - at;
}

}  // namespace

std::optional<BlockSpan> FindRuleBlock(std::string_view content, std::string_view rule, std::size_t from) {
  for (std::size_t at = from; at < content.size(); ++at) {
    if (auto length = MatchAt(content, rule, at)) return BlockSpan{at, *length};
  }
  return std::nullopt;
}

}  // namespace adapters::redirect
