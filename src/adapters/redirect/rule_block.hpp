#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace adapters::redirect {

// Where a copy of the rule block sits in a file's content.
struct BlockSpan {
  std::size_t Start = 0;
  std::size_t Length = 0;
};

// Finds the first copy of `rule` at or after `from`. Editors turn line feeds into carriage
// return plus line feed, so every line end of the rule matches either form, line by line.
std::optional<BlockSpan> FindRuleBlock(std::string_view content, std::string_view rule, std::size_t from = 0);

}  // namespace adapters::redirect
