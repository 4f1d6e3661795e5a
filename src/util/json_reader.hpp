#pragma once

// JSON text into the document types of util/json in one pass: the same documents and the same
// refusals as the library's own parser (strict RFC 8259, UTF-8 checked, a leading byte order
// mark skipped, a NUL byte after the value ending the text, a later duplicate member winning,
// non-negative integers unsigned), with the nesting limit enforced as it reads. A reply as long
// as the account's listing is read at a fraction of the library's cost, most of which goes
// into keeping every byte it reads for its messages.

#include <string_view>

#include "util/err.hpp"
#include "util/json.hpp"

namespace util::json {

// Errors name the offset and never quote the text, which may hold a secret.
template <class J>
Result<J> ReadText(std::string_view text);

extern template Result<Json> ReadText<Json>(std::string_view text);
extern template Result<OrderedJson> ReadText<OrderedJson>(std::string_view text);

}  // namespace util::json
