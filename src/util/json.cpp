#include "util/json.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <utility>

#include "util/json_reader.hpp"
#include "util/text.hpp"

namespace util::json {
namespace {

// Looks a member up and filters out JSON null, which every reader treats as "leave alone".
const Json* FindValue(const Json& object, std::string_view name) {
  const Json* value = FindMember(object, name);
  return value != nullptr && !value->is_null() ? value : nullptr;
}

bool FitsInt64(const Json& value) {
  return value.is_number_integer() &&
         (!value.is_number_unsigned() || value.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX));
}

bool FitsString(const Json& value) { return value.is_string(); }

template <class T>
Status ReadMap(const Json& object, std::string_view name, std::map<std::string, T>& out, bool (*fits)(const Json&),
               std::string_view want) {
  const Json* value = FindValue(object, name);
  if (value == nullptr) return {};
  if (!value->is_object()) return std::unexpected(TypeMismatch(*value, name, fmt::format("map[string]{}", want)));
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

// Scanners over text already known to be valid JSON; each returns the index just past
// what it skipped, and stops at the end of the text rather than run past it.
std::size_t SkipSpace(std::string_view text, std::size_t i) {
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
  return i;
}

std::size_t SkipString(std::string_view text, std::size_t i) {
  const std::size_t inner = i + 1;
  for (std::size_t from = inner; from < text.size();) {
    const std::size_t quote = text.find('"', from);
    if (quote == std::string_view::npos) break;
    // A quote ends the string unless an odd run of backslashes escapes it.
    std::size_t backslashes = 0;
    while (quote - backslashes > inner && text[quote - backslashes - 1] == '\\') ++backslashes;
    if (backslashes % 2 == 0) return quote + 1;
    from = quote + 1;
  }
  return text.size();
}

std::size_t SkipValue(std::string_view text, std::size_t i) {
  if (i >= text.size()) return i;
  if (text[i] == '"') return SkipString(text, i);
  if (text[i] != '{' && text[i] != '[') {
    while (i < text.size() && std::string_view(",}] \t\r\n").find(text[i]) == std::string_view::npos) ++i;
    return i;
  }
  int depth = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"') {
      i = SkipString(text, i);
      continue;
    }
    if (c == '{' || c == '[') ++depth;
    if ((c == '}' || c == ']') && --depth == 0) return i + 1;
    ++i;
  }
  return i;
}

// A member name's text; only a name with escapes needs the parser.
std::optional<std::string> KeyText(std::string_view token) {
  if (token.size() >= 2 && token.back() == '"' && token.find('\\') == std::string_view::npos) {
    return std::string(token.substr(1, token.size() - 2));
  }
  auto key = ReadText<Json>(token);
  if (key && key->is_string()) return key->get<std::string>();
  return std::nullopt;
}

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

Err TypeMismatch(const Json& value, std::string_view name, std::string_view want) {
  return Err::Make(
      fmt::format("json: cannot unmarshal {} into field {} of type {}", value.type_name(), Quote(name), want));
}

int NestingDepth(std::string_view text) {
  int depth = 0;
  int deepest = 0;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '"') {
      i = SkipString(text, i);
      continue;
    }
    if (c == '{' || c == '[') deepest = std::max(deepest, ++depth);
    if ((c == '}' || c == ']') && depth > 0) --depth;
    ++i;
  }
  return deepest;
}

Result<Json> Parse(std::string_view text) { return ReadText<Json>(text); }

Result<OrderedJson> ParseOrdered(std::string_view text) { return ReadText<OrderedJson>(text); }

const Json* FindMember(const Json& object, std::string_view name) {
  if (!object.is_object()) return nullptr;
  if (auto it = object.find(name); it != object.end()) return &*it;
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (EqualsIgnoreCase(it.key(), name)) return &*it;
  }
  return nullptr;
}

Status ReadString(const Json& object, std::string_view name, std::string& out) {
  const Json* value = FindValue(object, name);
  if (value == nullptr) return {};
  if (!value->is_string()) return std::unexpected(TypeMismatch(*value, name, "string"));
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
  return std::unexpected(TypeMismatch(*value, name, "int64"));
}

Status ReadInstant(const Json& object, std::string_view name, Instant& out) {
  const Json* value = FindValue(object, name);
  if (value == nullptr) return {};
  if (!value->is_string()) return std::unexpected(TypeMismatch(*value, name, "time"));
  auto parsed = Instant::Parse(value->get<std::string>());
  if (!parsed) return std::unexpected(parsed.error());
  out = *parsed;
  return {};
}

Status ReadStringList(const Json& object, std::string_view name, std::optional<std::vector<std::string>>& out) {
  const Json* value = FindValue(object, name);
  if (value == nullptr) return {};
  if (!value->is_array()) return std::unexpected(TypeMismatch(*value, name, "[]string"));
  std::vector<std::string> items;
  for (const Json& item : *value) {
    if (item.is_null()) {
      items.emplace_back();
    } else if (item.is_string()) {
      items.push_back(item.get<std::string>());
    } else {
      return std::unexpected(TypeMismatch(item, name, "string"));
    }
  }
  out = std::move(items);
  return {};
}

namespace {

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
    if (ec == std::errc{} && end == text.data() + text.size()) out = parsed;
  }
}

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
  std::optional<std::vector<std::string>> list;
  if (auto read = ReadStringList(object, name, list); !read) return read;
  if (list) out = std::move(*list);
  return {};
}

std::optional<Json> ReadRaw(const Json& object, std::string_view name) {
  const Json* value = FindMember(object, name);
  if (value == nullptr) return std::nullopt;
  return *value;
}

Status ReadOptionalString(const Json& object, std::string_view name, std::optional<std::string>& out) {
  std::string text;
  if (auto read = ReadString(object, name, text); !read) return read;
  if (FindValue(object, name) != nullptr) out = std::move(text);
  return {};
}

Status ReadStringMap(const Json& object, std::string_view name, std::map<std::string, std::string>& out) {
  return ReadMap(object, name, out, FitsString, "string");
}

Status ReadIntMap(const Json& object, std::string_view name, std::map<std::string, std::int64_t>& out) {
  return ReadMap(object, name, out, FitsInt64, "int64");
}

RawMembers::RawMembers(std::string_view object_text) {
  // The parser accepts a leading byte order mark; the raw view must see the same object.
  if (object_text.starts_with("\xEF\xBB\xBF")) object_text.remove_prefix(3);
  std::size_t i = SkipSpace(object_text, 0);
  if (i >= object_text.size() || object_text[i] != '{') return;
  is_object_ = true;
  i = SkipSpace(object_text, i + 1);
  while (i < object_text.size() && object_text[i] == '"') {
    const std::size_t key_end = SkipString(object_text, i);
    auto key = KeyText(object_text.substr(i, key_end - i));
    i = SkipSpace(object_text, key_end);
    if (!key || i >= object_text.size() || object_text[i] != ':') {
      is_object_ = false;
      members_.clear();
      return;
    }
    const std::size_t value_start = SkipSpace(object_text, i + 1);
    const std::size_t value_end = SkipValue(object_text, value_start);
    members_[std::move(*key)] = object_text.substr(value_start, value_end - value_start);
    i = SkipSpace(object_text, value_end);
    if (i < object_text.size() && object_text[i] == ',') i = SkipSpace(object_text, i + 1);
  }
}

std::optional<std::string_view> RawMembers::Find(std::string_view name) const {
  if (!is_object_) return std::nullopt;
  if (auto it = members_.find(std::string(name)); it != members_.end()) return it->second;
  for (const auto& [key, value] : members_) {
    if (EqualsIgnoreCase(key, name)) return value;
  }
  return std::nullopt;
}

std::optional<std::string_view> RawMemberText(std::string_view object_text, std::string_view name) {
  return RawMembers(object_text).Find(name);
}

std::string DumpHtmlSafe(const Json& value, int indent) {
  return EscapeHtml(value.dump(indent, ' ', false, Json::error_handler_t::replace));
}

std::string DumpHtmlSafe(const OrderedJson& value) {
  return EscapeHtml(value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace));
}

std::string QuoteHtmlSafe(std::string_view text) { return DumpHtmlSafe(Json(std::string(text))); }

}  // namespace util::json
