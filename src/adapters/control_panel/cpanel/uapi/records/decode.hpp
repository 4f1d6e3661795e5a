#pragma once

// Decoding of cPanel's replies into the records of this folder: member names match exactly,
// then ignoring case; a dotted name is one member; null and missing members leave a field
// empty; a value of the wrong JSON type fails the whole decode.

#include <optional>
#include <string_view>
#include <vector>

#include "util/err.hpp"
#include "util/json.hpp"
#include "util/json_fields.hpp"
#include "util/json_reader.hpp"

namespace adapters::control_panel::cpanel::uapi::records {

using util::json::Fields;
using util::json::Json;

// Decodes `value` into a fresh record with `fill`, then hands it to `out`; JSON null leaves
// `out` as it was.
template <class T, class Fill>
util::Status DecodeObject(const Json& value, std::string_view type, T& out, Fill fill) {
  if (value.is_null()) return {};
  if (!value.is_object()) return std::unexpected(util::json::TypeMismatch(value, type, type));
  T record{};
  Fields fields(value);
  fill(fields, record);
  if (!fields.status()) return fields.status();
  out = std::move(record);
  return {};
}

template <class T>
util::Status Decode(const Json& value, std::vector<T>& out) {
  if (value.is_null()) return {};
  if (!value.is_array()) return std::unexpected(util::json::TypeMismatch(value, "list", "array"));
  std::vector<T> items(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (auto decoded = Decode(value[i], items[i]); !decoded) return decoded;
  }
  out = std::move(items);
  return {};
}

// An optional record: absent for null, otherwise a fresh record.
template <class T>
util::Status Decode(const Json& value, std::optional<T>& out) {
  if (value.is_null()) return {};
  T record{};
  if (auto decoded = Decode(value, record); !decoded) return decoded;
  out = std::move(record);
  return {};
}

// Parses JSON text and decodes it into a record.
template <class T>
util::Status DecodeText(std::string_view text, T& out) {
  auto parsed = util::json::Parse(text);
  if (!parsed) return std::unexpected(parsed.error());
  return Decode(*parsed, out);
}

// A list of records from its text, each record decoded as soon as it is read: a listing as long
// as the account is never held whole as a document. Text that is no JSON fails as such, even
// where a record before the fault failed to decode.
template <class T>
util::Status DecodeText(std::string_view text, std::vector<T>& out) {
  std::vector<T> items;
  util::Status decoded;
  auto read = util::json::ReadElements(text, [&](Json&& element) {
    if (!decoded) return;
    decoded = Decode(element, items.emplace_back());
  });
  if (!read) return std::unexpected(read.error());
  if (!read->IsArray) return Decode(read->Whole, out);
  if (!decoded) return decoded;
  out = std::move(items);
  return {};
}

}  // namespace adapters::control_panel::cpanel::uapi::records
