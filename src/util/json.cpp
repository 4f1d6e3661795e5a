#include "util/json.hpp"

#include <fmt/format.h>

#include <cstdint>

#include "util/text.hpp"

namespace util::json {
namespace {

// Looks a member up and filters out JSON null, which every reader treats as "leave alone".
const Json* FindValue(const Json& object, std::string_view name) {
  const Json* value = FindMember(object, name);
  return value != nullptr && !value->is_null() ? value : nullptr;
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

Result<Json> Parse(std::string_view text) {
  try {
    return Json::parse(text);
  } catch (const Json::exception& e) {
    return Fail(e.what());
  }
}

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
  const bool fits =
      value->is_number_integer() &&
      (!value->is_number_unsigned() || value->get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX));
  if (fits) {
    out = value->get<std::int64_t>();
    return {};
  }
  // Integral values beyond int64 and fractions are both refused.
  return std::unexpected(TypeMismatch(*value, name, "int64"));
}

Status ReadBool(const Json& object, std::string_view name, bool& out) {
  const Json* value = FindValue(object, name);
  if (value == nullptr) return {};
  if (!value->is_boolean()) return std::unexpected(TypeMismatch(*value, name, "bool"));
  out = value->get<bool>();
  return {};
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
    if (!item.is_string()) return std::unexpected(TypeMismatch(item, name, "string"));
    items.push_back(item.get<std::string>());
  }
  out = std::move(items);
  return {};
}

std::optional<Json> ReadRaw(const Json& object, std::string_view name) {
  const Json* value = FindMember(object, name);
  if (value == nullptr) return std::nullopt;
  return *value;
}

std::string DumpHtmlSafe(const Json& value, int indent) {
  return EscapeHtml(value.dump(indent, ' ', false, Json::error_handler_t::replace));
}

std::string DumpHtmlSafe(const OrderedJson& value) {
  return EscapeHtml(value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace));
}

std::string QuoteHtmlSafe(std::string_view text) { return DumpHtmlSafe(Json(std::string(text))); }

}  // namespace util::json
