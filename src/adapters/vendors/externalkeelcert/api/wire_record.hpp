#pragma once

// The two roles of the provider's wire records. Sent records write themselves in their own
// member order; received records read themselves strictly: a member of the wrong JSON type
// fails the whole answer, names match without regard to case, unknown members are ignored.
// Received records fill their fields through util::json::Fields, with the reader below for
// the one member type only this protocol has.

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

// Null leaves `out` as it is; any other non-object fails. Lists and optional records of
// received records decode through util::json_fields with it.
util::Status Decode(const Json& value, ReceivedRecord& out);

// UUID text in canonical form; absent or null leaves `out` as it is.
util::Status ReadUuid(const Json& object, std::string_view name, std::optional<util::Uuid>& out);

}  // namespace adapters::vendors::externalkeelcert::api
