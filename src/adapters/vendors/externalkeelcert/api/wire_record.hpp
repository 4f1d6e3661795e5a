#pragma once

// The two roles of the provider's wire records. Sent records write themselves in their own
// member order; received records read themselves strictly: a member of the wrong JSON type
// fails the whole answer, names match without regard to case, unknown members are ignored.
// Received records fill their fields through util::json::Fields, with the readers below for
// the members only this protocol has.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ports/http.hpp"
#include "util/json.hpp"
#include "util/json_fields.hpp"
#include "util/uuid.hpp"

namespace adapters::vendors::externalkeelcert::api {

using util::json::Fields;
using util::json::Json;
using util::json::OrderedJson;

class SentRecord : public core::ports::JsonBody {
 public:
  virtual OrderedJson ToJson() const = 0;
  // Compact and HTML-safe, without a trailing newline.
  util::Result<std::string> EncodeJson() const final;
};

class ReceivedRecord : public core::ports::JsonTarget {
 public:
  // `object` is a JSON object.
  virtual util::Status FromJson(const Json& object) = 0;
  // JSON null leaves the record as it is; any other non-object fails.
  util::Status DecodeJson(std::string_view body) final;
};

// A whole answer must be an object, or null for none.
util::Status ExpectObject(const Json& answer);

// UUID text in canonical form; absent or null leaves `out` as it is.
util::Status ReadUuid(const Json& object, std::string_view name, std::optional<util::Uuid>& out);
// A member that must be an object, read into `out`.
util::Status ReadRecord(const Json& object, std::string_view name, ReceivedRecord& out);

// A member that must be an array of objects; a null element is an empty record.
template <class Record>
util::Status ReadRecordList(const Json& object, std::string_view name, std::optional<std::vector<Record>>& out) {
  const Json* value = util::json::FindMember(object, name);
  if (value == nullptr || value->is_null()) return {};
  if (!value->is_array()) return std::unexpected(util::json::TypeMismatch(*value, name, "array"));
  std::vector<Record> records;
  for (const Json& item : *value) {
    Record& record = records.emplace_back();
    if (item.is_null()) continue;
    if (!item.is_object()) return std::unexpected(util::json::TypeMismatch(item, name, "object"));
    if (auto read = record.FromJson(item); !read) return read;
  }
  out = std::move(records);
  return {};
}

}  // namespace adapters::vendors::externalkeelcert::api
