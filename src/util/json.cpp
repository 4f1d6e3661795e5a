/*
 * Reads members out of parsed JSON objects, finds the raw text of members in unparsed ones, and
 * writes JSON fit for HTML. Strict and loose readers share FindValue, which makes a missing member
 * and a null one look the same; on a wrong type the strict ones fail through TypeMismatch and the
 * loose ones drop the value. The raw view walks the text itself and must pick the same member as
 * FindMember does on the parsed value. Output is dumped first and escaped afterwards.
 */
#include "util/json.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <utility>

#include "util/json_cursor.hpp"
#include "util/json_reader.hpp"
#include "util/text.hpp"

namespace util::json {
namespace {

// Looks a member up and filters out JSON null, which every reader treats as "leave alone".
const Json* FindValue(const Json& object, std::string_view name) {
  const Json* value = FindMember(object, name);
  return value != nullptr && !value->is_null() ? value : nullptr;
}

// The library counts unsigned values as integers too, so the upper bound is checked before
// converting: 9223372036854775808 is one past INT64_MAX and would otherwise come out negative.
bool FitsInt64(const Json& value) {
  return value.is_number_integer() &&
         (!value.is_number_unsigned() || value.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX));
}

bool FitsString(const Json& value) { return value.is_string(); }

// Fills a fresh map and moves it to `out` last, so a bad member halfway leaves `out` as it was. A
// null member gives an empty text or 0. The error names the map, not the key inside it.
template <class T>
Status ReadMap(const Json& object, std::string_view name, std::map<std::string, T>& out, bool (*fits)(const Json&),
               std::string_view want, std::string_view want_all) {
  const Json* value = FindValue(object, name);
  if (value == nullptr) return {};
  if (!value->is_object()) return std::unexpected(TypeMismatch(*value, name, want_all));
  std::map<std::string, T> items;
  for (auto it = value->begin(); it != value->end(); ++it) {
    if (it.value().is_null()) {
      items[it.key()] = T{};
    } else if (fits(it.value())) {
      items[it.key()] = it.value().template get<T>();
    } else {
      return std::unexpected(TypeMismatch(it.value(), name, want));
    }
  }
  out = std::move(items);
  return {};
}

// The members of an object's text, each value's text as it stands; text that is no object, or
// whose names cannot be read, has none.
class MemberTexts : private Cursor {
 public:
  explicit MemberTexts(std::string_view text) : Cursor(text) {}

  // Calls `take` for the members in text order, duplicates included: {"a": [1, 2]} gives a with
  // [1, 2]. False can also come after some calls, when a later name is unreadable or lacks its
  // colon, so the caller must then discard what it collected.
  template <class Take>
  bool Read(const Take& take) {
    // The parser accepts a leading byte order mark; the raw view must see the same object.
    if (text_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
    if (SkipSpace(); !Next('{')) return false;
    for (SkipSpace(); pos_ < text_.size() && text_[pos_] == '"';) {
      const std::size_t key_at = pos_;
      SkipString();
      auto key = KeyText(text_.substr(key_at, pos_ - key_at));
      if (SkipSpace(); !key || !Next(':')) return false;
      SkipSpace();
      const std::size_t value_at = pos_;
      SkipValue();
      take(std::move(*key), text_.substr(value_at, pos_ - value_at));
      if (SkipSpace(); Next(',')) SkipSpace();
    }
    return true;
  }

 private:
  // Only a name with escapes needs the parser.
  static std::optional<std::string> KeyText(std::string_view token) {
    // The size check keeps a lone quote from passing as both ends of a string.
    if (token.size() >= 2 && token.back() == '"' && token.find('\\') == std::string_view::npos) {
      return std::string(token.substr(1, token.size() - 2));
    }
    auto key = ReadText<Json>(token);
    if (key && key->is_string()) return key->get<std::string>();
    return std::nullopt;
  }
};

// The depth of the brackets outside strings, in any text.
class BracketDepth : private Cursor {
 public:
  explicit BracketDepth(std::string_view text) : Cursor(text) {}

  int Deepest() {
    int deepest = 0;
    // Returning true carries the walk to the end of the text: [{}] reports 1, 2, 1, 0 and yields
    // 2.
    WalkBrackets([&deepest](int depth) {
      deepest = std::max(deepest, depth);
      return true;
    });
    return deepest;
  }
};

std::string EscapeHtml(const std::string& dumped) {
  std::string out;
  out.reserve(dumped.size());
  for (std::size_t i = 0; i < dumped.size(); ++i) {
    const char c = dumped[i];
    if (c == '<') {
      out += "\\u003c";
    } else if (c == '>') {
      out += "\\u003e";
    } else if (c == '&') {
      out += "\\u0026";
    } else if (dumped.compare(i, 2, "\xE2\x80") == 0 && i + 2 < dumped.size() &&
               (dumped[i + 2] == '\xA8' || dumped[i + 2] == '\xA9')) {
      // Line and paragraph separators end a line in some script parsers.
      out += dumped[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      // Skips two of the three bytes; the loop's own step takes the third.
      i += 2;
    } else if (c == '\x7F') {
      out += "\\u007f";
    } else if (c == '\xC2' && i + 1 < dumped.size() && static_cast<unsigned char>(dumped[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(dumped[i + 1]) < 0xA0) {
      // C1 controls: a terminal may take U+009B for the start of a sequence.
      out += fmt::format("\\u{:04x}", static_cast<unsigned char>(dumped[i + 1]));
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string_view KindOf(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::object: return "an object";
    case Json::value_t::array: return "an array";
    case Json::value_t::string: return "text";
    case Json::value_t::boolean: return "true or false";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "an integer";
    case Json::value_t::number_float: return "a number with a fraction";
    default: return "a value of no JSON type";
  }
}

Err TypeMismatch(const Json& value, std::string_view name, std::string_view want) {
  return Err::Make(fmt::format("json: member {}: expected {}, found {}", Quote(name), want, KindOf(value)));
}

int NestingDepth(std::string_view text) { return BracketDepth(text).Deepest(); }

Result<Json> Parse(std::string_view text) { return ReadText<Json>(text); }

Result<OrderedJson> ParseOrdered(std::string_view text) { return ReadText<OrderedJson>(text); }

// The pointer leads into `object` and holds only while that stays alive and unchanged. Without an
// exact match the scan follows sorted key order and takes the first hit: with NAME and name
// present, Name finds NAME, as upper case sorts first.
const Json* FindMember(const Json& object, std::string_view name) {
  if (!object.is_object()) return nullptr;
  if (auto it = object.find(name); it != object.end()) return &*it;
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (EqualsIgnoreCase(it.key(), name)) return &*it;
  }
  return nullptr;
}

// Writes `out` only when a text was read; a missing or null member counts as success.
Status ReadString(const Json& object, std::string_view name, std::string& out) {
  const Json* value = FindValue(object, name);
  if (value == nullptr) return {};
  if (!value->is_string()) return std::unexpected(TypeMismatch(*value, name, "text"));
  out = value->get<std::string>();
  return {};
}

Status ReadInt(const Json& object, std::string_view name, std::int64_t& out) {
  const Json* value = FindValue(object, name);
  if (value == nullptr) return {};
  if (FitsInt64(*value)) {
    out = value->get<std::int64_t>();
    return {};
  }
  // Integral values beyond int64 and fractions are both refused.
  return std::unexpected(TypeMismatch(*value, name, "an integer"));
}

Status ReadInstant(const Json& object, std::string_view name, Instant& out) {
  const Json* value = FindValue(object, name);
  if (value == nullptr) return {};
  if (!value->is_string()) return std::unexpected(TypeMismatch(*value, name, "a time"));
  auto parsed = Instant::Parse(value->get<std::string>());
  // The time parser's error is passed on as it is, without the member's name.
  if (!parsed) return std::unexpected(parsed.error());
  out = *parsed;
  return {};
}

Status ReadStringList(const Json& object, std::string_view name, std::optional<std::vector<std::string>>& out) {
  const Json* value = FindValue(object, name);
  if (value == nullptr) return {};
  if (!value->is_array()) return std::unexpected(TypeMismatch(*value, name, "a list of texts"));
  // Collected aside, so a mismatch at a later element leaves `out` untouched.
  std::vector<std::string> items;
  for (const Json& item : *value) {
    if (item.is_null()) {
      items.emplace_back();
    } else if (item.is_string()) {
      items.push_back(item.get<std::string>());
    } else {
      return std::unexpected(TypeMismatch(item, name, "text"));
    }
  }
  out = std::move(items);
  return {};
}

namespace {

// Numbers and booleans take their JSON spelling, 12 as "12" and true as "true"; null, arrays and
// objects give nothing.
std::optional<std::string> ScalarText(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number() || value.is_boolean()) return value.dump();
  return std::nullopt;
}

}  // namespace

void ReadLooseText(const Json& object, std::string_view name, std::string& out) {
  const Json* value = FindValue(object, name);
  if (value == nullptr) return;
  if (auto text = ScalarText(*value)) out = std::move(*text);
}

// Fractions and integers beyond int64 match no branch and leave `out` as it was.
void ReadLooseInt(const Json& object, std::string_view name, std::int64_t& out) {
  const Json* value = FindValue(object, name);
  if (value == nullptr) return;
  if (FitsInt64(*value)) {
    out = value->get<std::int64_t>();
  } else if (value->is_boolean()) {
    out = value->get<bool>() ? 1 : 0;
  } else if (value->is_string()) {
    const std::string& text = value->get_ref<const std::string&>();
    std::int64_t parsed = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // The whole text has to be the number: "42" is taken, while "42x", " 42", "+42", an empty text
    // and an overflowing one change nothing.
    if (ec == std::errc{} && end == text.data() + text.size()) out = parsed;
  }
}

// Elements that are not scalars vanish, null included, where ReadStringList keeps a null as an
// empty text: ["a", null, 3] gives "a" and "3". An array without a usable element still replaces
// `out` with an empty list.
void ReadLooseTextList(const Json& object, std::string_view name, std::vector<std::string>& out) {
  const Json* value = FindValue(object, name);
  if (value == nullptr) return;
  if (!value->is_array()) {
    if (auto text = ScalarText(*value)) out = {std::move(*text)};
    return;
  }
  std::vector<std::string> items;
  for (const Json& item : *value) {
    if (auto text = ScalarText(item)) items.push_back(std::move(*text));
  }
  out = std::move(items);
}

Status ReadTextOrList(const Json& object, std::string_view name, std::vector<std::string>& out) {
  const Json* value = FindValue(object, name);
  if (value != nullptr && value->is_string()) {
    out = {value->get<std::string>()};
    return {};
  }
  // The optional tells a missing or null member, which keeps `out`, from [], which empties it.
  std::optional<std::vector<std::string>> list;
  if (auto read = ReadStringList(object, name, list); !read) return read;
  if (list) out = std::move(*list);
  return {};
}

// Goes through FindMember because FindValue would hide a null. The result is a copy, independent
// of `object`.
std::optional<Json> ReadRaw(const Json& object, std::string_view name) {
  const Json* value = FindMember(object, name);
  if (value == nullptr) return std::nullopt;
  return *value;
}

Status ReadOptionalString(const Json& object, std::string_view name, std::optional<std::string>& out) {
  std::string text;
  if (auto read = ReadString(object, name, text); !read) return read;
  // ReadString also succeeds when there was nothing to read, so a second lookup decides: "" makes
  // `out` present, null does not.
  if (FindValue(object, name) != nullptr) out = std::move(text);
  return {};
}

Status ReadStringMap(const Json& object, std::string_view name, std::map<std::string, std::string>& out) {
  return ReadMap(object, name, out, FitsString, "text", "an object of texts");
}

Status ReadIntMap(const Json& object, std::string_view name, std::map<std::string, std::int64_t>& out) {
  return ReadMap(object, name, out, FitsInt64, "an integer", "an object of integers");
}

// The stored values are views into `object_text`, which must outlive this object and the views
// Find returns.
RawMembers::RawMembers(std::string_view object_text) {
  is_object_ = MemberTexts(object_text).Read([this](std::string&& key, std::string_view value) {
    // Assigning, unlike emplace, lets a later duplicate replace the earlier one.
    members_[std::move(key)] = value;
  });
  // Reading can fail after some members were stored; none of them may remain.
  if (!is_object_) members_.clear();
}

std::optional<std::string_view> RawMembers::Find(std::string_view name) const {
  if (!is_object_) return std::nullopt;
  if (auto it = members_.find(std::string(name)); it != members_.end()) return it->second;
  for (const auto& [key, value] : members_) {
    if (EqualsIgnoreCase(key, name)) return value;
  }
  return std::nullopt;
}

// The view stays valid after the temporary is gone, since it points into `object_text`. Each call
// reads the whole object again, so use one RawMembers for several names.
std::optional<std::string_view> RawMemberText(std::string_view object_text, std::string_view name) {
  return RawMembers(object_text).Find(name);
}

// Without the replace handler, dump throws on invalid UTF-8. The false keeps characters beyond
// ASCII as UTF-8, which is why EscapeHtml matches bytes.
std::string DumpHtmlSafe(const Json& value, int indent) {
  return EscapeHtml(value.dump(indent, ' ', false, Json::error_handler_t::replace));
}

std::string DumpHtmlSafe(const OrderedJson& value) {
  return EscapeHtml(value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace));
}

std::string QuoteHtmlSafe(std::string_view text) { return DumpHtmlSafe(Json(std::string(text))); }

}  // namespace util::json
