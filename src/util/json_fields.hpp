#pragma once

// The one strict way to fill a record from a JSON object, on the reading rules of util/json:
// a chain of reads, one per field, in which the first failure sticks and every later read is
// skipped.
//
//   return Fields(object).Text("id", record.Id).Int("total", record.Total).status();

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/err.hpp"
#include "util/instant.hpp"
#include "util/json.hpp"

namespace util::json {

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

}  // namespace util::json
