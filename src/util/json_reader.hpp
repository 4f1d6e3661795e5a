#pragma once

// JSON text into the document types of util/json in one pass: the same documents and the same
// refusals as the library's own parser (strict RFC 8259, UTF-8 checked, a leading byte order
// mark skipped, a NUL byte after the value ending the text, a later duplicate member winning,
// non-negative integers unsigned), with the nesting limit enforced as it reads. A reply as long
// as the account's listing is read at a fraction of the library's cost, most of which goes
// into keeping every byte it reads for its messages.

#include <functional>
#include <span>
#include <string_view>

#include "util/err.hpp"
#include "util/json.hpp"

namespace util::json {

// Errors name the offset and never quote the text, which may hold a secret.
template <class J>
Result<J> ReadText(std::string_view text);

extern template Result<Json> ReadText<Json>(std::string_view text);
extern template Result<OrderedJson> ReadText<OrderedJson>(std::string_view text);

// As ReadText, but the member that `path` names from the top (names matched without regard to
// case) is checked and not built: it stands as JSON null. For a reply whose long payload is
// read later from its own text.
Result<Json> ReadTextWithout(std::string_view text, std::span<const std::string_view> path);

// One value cut out of a longer text that is read in pieces: `offset` is where it stood and
// `depth` counts the arrays and objects around it, so that messages and the nesting limit are
// those of the whole text. No byte order mark, and nothing after the value.
Result<Json> ReadPiece(std::string_view piece, std::size_t offset, int depth);

// A text that is an array, read one element at a time: each element goes to `take` as soon as
// it is read, so that a long list is never held whole. A text that is no array is read whole
// instead. Refused as ReadText refuses, after the elements read so far were taken.
struct ElementsRead {
  bool IsArray = false;
  Json Whole{};  // when not an array
};
Result<ElementsRead> ReadElements(std::string_view text, const std::function<void(Json&&)>& take);

}  // namespace util::json
