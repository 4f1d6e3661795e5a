#include "adapters/vendors/externalkeelcert/api/wire_record.hpp"

#include <fmt/format.h>

#include "util/text.hpp"

namespace adapters::vendors::externalkeelcert::api {

util::Result<std::string> SentRecord::EncodeJson() const { return util::json::DumpHtmlSafe(ToJson()); }

util::Status ReceivedRecord::DecodeJson(std::string_view body) {
  auto parsed = util::json::Parse(body);
  if (!parsed) return std::unexpected(parsed.error());
  if (auto object = ExpectObject(*parsed); !object || parsed->is_null()) return object;
  return FromJson(*parsed);
}

util::Status ExpectObject(const Json& answer) {
  if (answer.is_null() || answer.is_object()) return {};
  return util::Fail(fmt::format("json: cannot unmarshal {} into an object", answer.type_name()));
}

util::Status ReadUuid(const Json& object, std::string_view name, std::optional<util::Uuid>& out) {
  const Json* value = util::json::FindMember(object, name);
  if (value == nullptr || value->is_null()) return {};
  if (!value->is_string()) return std::unexpected(util::json::TypeMismatch(*value, name, "UUID"));
  auto parsed = util::Uuid::Parse(value->get_ref<const std::string&>());
  if (!parsed) return util::FailWrap(fmt::format("json: field {}: ", util::Quote(name)), parsed.error());
  out = *parsed;
  return {};
}

util::Status ReadRecord(const Json& object, std::string_view name, ReceivedRecord& out) {
  const Json* value = util::json::FindMember(object, name);
  if (value == nullptr || value->is_null()) return {};
  if (!value->is_object()) return std::unexpected(util::json::TypeMismatch(*value, name, "object"));
  return out.FromJson(*value);
}

}  // namespace adapters::vendors::externalkeelcert::api
