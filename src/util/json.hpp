#pragma once

// Strict, case-tolerant JSON reading and HTML-safe writing, shared by every adapter that
// speaks JSON. Reading rules: a member name matches exactly first, then without regard to
// case; unknown members are ignored; JSON null leaves the field as it was; a value of the
// wrong JSON type fails the whole decode.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/err.hpp"
#include "util/instant.hpp"

namespace util::json {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

Result<Json> Parse(std::string_view text);

// The failure of a member whose JSON type does not fit the field.
Err TypeMismatch(const Json& value, std::string_view name, std::string_view want);

// Null when `object` is not an object or has no such member.
const Json* FindMember(const Json& object, std::string_view name);

Status ReadString(const Json& object, std::string_view name, std::string& out);
Status ReadInt(const Json& object, std::string_view name, std::int64_t& out);
Status ReadBool(const Json& object, std::string_view name, bool& out);
Status ReadInstant(const Json& object, std::string_view name, Instant& out);
// A missing or null member leaves `out` absent; `[]` gives an empty list.
Status ReadStringList(const Json& object, std::string_view name, std::optional<std::vector<std::string>>& out);
// Keeps "missing" (absent) apart from JSON null (a null value).
std::optional<Json> ReadRaw(const Json& object, std::string_view name);

// Compact text with <, > and & escaped as \u003c, \u003e, \u0026; invalid UTF-8 is replaced.
// A non-negative `indent` writes members on lines of their own, indented by that many spaces.
std::string DumpHtmlSafe(const Json& value, int indent = -1);
std::string DumpHtmlSafe(const OrderedJson& value);
// Encodes one text as a JSON string, HTML-safe.
std::string QuoteHtmlSafe(std::string_view text);

}  // namespace util::json
