#include "adapters/vendors/externalkeelcert/api/wire_record.hpp"

#include <fmt/format.h>

#include "util/text.hpp"

namespace adapters::vendors::externalkeelcert::api {

util::Result<std::string> SentRecord::EncodeJson() const { return util::json::DumpHtmlSafe(ToJson()); }

util::Status ReceivedRecord::DecodeJson(std::string_view body) { return util::json::DecodeText(body, *this); }

util::Status Decode(const Json& value, ReceivedRecord& out) {
  if (auto object = util::json::ExpectObject(value, "a record"); !object || value.is_null()) return object;
  return out.FromJson(value);
}

util::Status ReadUuid(const Json& object, std::string_view name, std::optional<util::Uuid>& out) {
  const Json* value = util::json::FindMember(object, name);
  if (value == nullptr || value->is_null()) return {};
  if (!value->is_string()) return std::unexpected(util::json::TypeMismatch(*value, name, "a UUID"));
  auto parsed = util::Uuid::Parse(value->get_ref<const std::string&>());
  if (!parsed) return util::FailWrap(fmt::format("json: member {}: ", util::Quote(name)), parsed.error());
  out = *parsed;
  return {};
}

}  // namespace adapters::vendors::externalkeelcert::api
