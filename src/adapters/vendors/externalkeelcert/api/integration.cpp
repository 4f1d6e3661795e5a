#include "adapters/vendors/externalkeelcert/api/integration.hpp"

namespace adapters::vendors::externalkeelcert::api {

OrderedJson ClientIntegrationModel::ToJson() const {
  OrderedJson out = OrderedJson::object();
  if (Meta) out["meta"] = OrderedJson(*Meta);
  out["tool"] = Tool;
  return out;
}

util::Status ClientIntegrationResponse::FromJson(const Json& object) {
  return Fields(object).Text("accessToken", AccessToken).Read("id", Id, ReadUuid).status();
}

}  // namespace adapters::vendors::externalkeelcert::api
