#pragma once

// The one strict way to fill a record from JSON, on the reading rules of util/json: a chain of
// reads, one per field, in which the first failure sticks and every later read is skipped,
//
//   return Fields(object).Text("id", record.Id).Int("total", record.Total).status();
//
// and the decoding of whole records, lists and optional records through the
// `Decode(const Json&, T&)` that each record declares beside itself.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/err.hpp"
#include "util/instant.hpp"
#include "util/json.hpp"
#include "util/json_reader.hpp"

namespace util::json {

// Null leaves `out` as it was; anything but a list fails.
template <class T>
Status Decode(const Json& value, std::vector<T>& out);
// An optional record: absent for null, otherwise a fresh record.
template <class T>
Status Decode(const Json& value, std::optional<T>& out);

// No error for an object or null; `what` names the value in the error.
Status ExpectObject(const Json& value, std::string_view what);
// No error for an array or null.
Status ExpectList(const Json& value);

class Fields {
 public:
  explicit Fields(const Json& object) : object_(object) {}

  Fields& Text(std::string_view name, std::string& out);
  // Keeps an absent or null member apart from an empty text.
  Fields& OptionalText(std::string_view name, std::optional<std::string>& out);
  Fields& Int(std::string_view name, std::int64_t& out);
  Fields& Time(std::string_view name, util::Instant& out);
  // A missing or null member leaves `out` as it was.
  Fields& TextList(std::string_view name, std::vector<std::string>& out);
  Fields& TextList(std::string_view name, std::optional<std::vector<std::string>>& out);
  Fields& TextMap(std::string_view name, std::map<std::string, std::string>& out);
  Fields& IntMap(std::string_view name, std::map<std::string, std::int64_t>& out);
  // A list of texts that may also arrive as one text.
  Fields& TextOrList(std::string_view name, std::vector<std::string>& out);
  // Members the caller does not act on: any type is accepted, and one that does not fit is
  // dropped (util/json's loose readers).
  Fields& LooseText(std::string_view name, std::string& out);
  Fields& LooseInt(std::string_view name, std::int64_t& out);
  Fields& LooseTextList(std::string_view name, std::vector<std::string>& out);

  // A nested record, list of records or optional record, through the `Decode(const Json&, T&)`
  // overload declared beside `T`; a missing member leaves `out` as it was.
  template <class T>
  Fields& Record(std::string_view name, T& out) {
    if (!status_) return *this;
    if (const Json* value = FindMember(object_, name)) status_ = Decode(*value, out);
    return *this;
  }
  // A member that needs its own decoding: `decode(value)` runs only when the member exists.
  template <class Decoder>
  Fields& Member(std::string_view name, Decoder decode) {
    if (!status_) return *this;
    if (const Json* value = FindMember(object_, name)) status_ = decode(*value);
    return *this;
  }
  // A field with a reader of the util/json form: `read(object, name, out)`.
  template <class T, class Reader>
  Fields& Read(std::string_view name, T& out, Reader read) {
    if (status_) status_ = read(object_, name, out);
    return *this;
  }

  const Status& status() const { return status_; }

 private:
  const Json& object_;
  Status status_{};
};

// Decodes `value` into a fresh record with `fill(Fields&, T&)`, then hands it to `out`; JSON
// null leaves `out` as it was. `type` names the record in the error.
template <class T, class Fill>
Status DecodeObject(const Json& value, std::string_view type, T& out, Fill fill) {
  if (auto object = ExpectObject(value, type); !object || value.is_null()) return object;
  T record{};
  Fields fields(value);
  fill(fields, record);
  if (!fields.status()) return fields.status();
  out = std::move(record);
  return {};
}

template <class T>
Status Decode(const Json& value, std::vector<T>& out) {
  if (auto list = ExpectList(value); !list || value.is_null()) return list;
  std::vector<T> items(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (auto decoded = Decode(value[i], items[i]); !decoded) return decoded;
  }
  out = std::move(items);
  return {};
}

template <class T>
Status Decode(const Json& value, std::optional<T>& out) {
  if (value.is_null()) return {};
  T record{};
  if (auto decoded = Decode(value, record); !decoded) return decoded;
  out = std::move(record);
  return {};
}

// Parses JSON text and decodes it into a record.
template <class T>
Status DecodeText(std::string_view text, T& out) {
  auto parsed = Parse(text);
  if (!parsed) return std::unexpected(parsed.error());
  return Decode(*parsed, out);
}

// A list of records from its text, each record decoded as soon as it is read: a listing as long
// as the account is never held whole as a document. Text that is no JSON fails as such, even
// where a record before the fault failed to decode.
template <class T>
Status DecodeText(std::string_view text, std::vector<T>& out) {
  std::vector<T> items;
  Status decoded;
  auto read = ReadElements(text, [&](Json&& element) {
    if (!decoded) return;
    decoded = Decode(element, items.emplace_back());
  });
  if (!read) return std::unexpected(read.error());
  if (!read->IsArray) return Decode(read->Whole, out);
  if (!decoded) return decoded;
  out = std::move(items);
  return {};
}

}  // namespace util::json
