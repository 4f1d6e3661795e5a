#include "adapters/vendors/externalkeelcert/api/integration.hpp"

namespace adapters::vendors::externalkeelcert::api {

OrderedJson ClientIntegrationModel::ToJson() const {
  OrderedJson out = OrderedJson::object();
  if (Meta) out["meta"] = OrderedJson(*Meta);
  out["tool"] = Tool;
  return out;
}

util::Status ClientIntegrationResponse::FromJson(const Json& object) {
  if (auto read = util::json::ReadString(object, "accessToken", AccessToken); !read) return read;
  return ReadUuid(object, "id", Id);
}

}  // namespace adapters::vendors::externalkeelcert::api
