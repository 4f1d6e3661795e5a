#pragma once

// Strict, case-tolerant JSON reading and HTML-safe writing, shared by every adapter that
// speaks JSON. Reading rules: a member name matches exactly first, then without regard to
// case; unknown members are ignored; JSON null leaves the field as it was; a value of the
// wrong JSON type fails the whole decode.

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/err.hpp"
#include "util/instant.hpp"
#include "util/limits.hpp"

namespace util::json {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// Parse refuses text nested deeper than this: dumping, copying and comparing a parsed value
// recurse once per level, so an answer must not choose how deep that goes.
inline constexpr int kMaxDepth = limits::kJsonDepth;

// Nesting depth of the arrays and objects in `text`, counted without recursion; text that is
// not JSON gets the depth of its brackets outside strings.
int NestingDepth(std::string_view text);

Result<Json> Parse(std::string_view text);
// As Parse, keeping members in the order of the text.
Result<OrderedJson> ParseOrdered(std::string_view text);

// Null when `object` is not an object or has no such member.
const Json* FindMember(const Json& object, std::string_view name);

Status ReadString(const Json& object, std::string_view name, std::string& out);
Status ReadInt(const Json& object, std::string_view name, std::int64_t& out);
Status ReadInstant(const Json& object, std::string_view name, Instant& out);
// A missing or null member leaves `out` absent; `[]` gives an empty list; a null element is
// an empty text.
Status ReadStringList(const Json& object, std::string_view name, std::optional<std::vector<std::string>>& out);
// Keeps "missing" (absent) apart from JSON null (a null value).
std::optional<Json> ReadRaw(const Json& object, std::string_view name);
// A missing or null member leaves `out` absent.
Status ReadOptionalString(const Json& object, std::string_view name, std::optional<std::string>& out);
// Objects whose every member holds text, respectively an integer.
Status ReadStringMap(const Json& object, std::string_view name, std::map<std::string, std::string>& out);
Status ReadIntMap(const Json& object, std::string_view name, std::map<std::string, std::int64_t>& out);

// Members the reader does not act on, from a peer whose documentation gives them more than one
// type: a scalar becomes its text (or its integer, where it is one), and a value of any other
// type is dropped instead of failing the decode.
void ReadLooseText(const Json& object, std::string_view name, std::string& out);
void ReadLooseInt(const Json& object, std::string_view name, std::int64_t& out);
// A list of scalars, or one scalar as a list of one.
void ReadLooseTextList(const Json& object, std::string_view name, std::vector<std::string>& out);
// A list of texts that may also arrive as one text; null leaves `out` as it was.
Status ReadTextOrList(const Json& object, std::string_view name, std::vector<std::string>& out);

// What kind of JSON value `value` is, in words: "an array", "text", "an integer", ...
std::string_view KindOf(const Json& value);
// The reader's error for a value of the wrong JSON type, for decoders built on these helpers:
// `name` is the member, `want` what belongs there in words ("text", "an object").
Err TypeMismatch(const Json& value, std::string_view name, std::string_view want);

// The text of a member's value exactly as it stands in `object_text`, byte for byte:
// absent when `object_text` is no object or has no such member, "null" for JSON null.
// Names match as in FindMember. `object_text` must be valid JSON (parse it first).
std::optional<std::string_view> RawMemberText(std::string_view object_text, std::string_view name);

// The same for several members of one object, read in one pass over its text.
class RawMembers {
 public:
  explicit RawMembers(std::string_view object_text);
  std::optional<std::string_view> Find(std::string_view name) const;

 private:
  bool is_object_ = false;
  // Sorted, a later duplicate winning, the way the parser stores an object, so that Find
  // picks the same member as FindMember does on the parsed value.
  std::map<std::string, std::string_view> members_;
};

// Compact text with <, > and & escaped as \u003c, \u003e, \u0026; invalid UTF-8 is replaced.
// A non-negative `indent` writes members on lines of their own, indented by that many spaces.
std::string DumpHtmlSafe(const Json& value, int indent = -1);
std::string DumpHtmlSafe(const OrderedJson& value);
// Encodes one text as a JSON string, HTML-safe.
std::string QuoteHtmlSafe(std::string_view text);

}  // namespace util::json
