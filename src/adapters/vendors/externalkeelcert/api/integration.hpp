#pragma once

#include "adapters/vendors/externalkeelcert/api/wire_record.hpp"

namespace adapters::vendors::externalkeelcert::api {

// Registration of this installation.
struct ClientIntegrationModel : SentRecord {
  // Any values; written in name order at every level. Omitted when absent.
  std::optional<Json> Meta{};
  std::string Tool{};

  OrderedJson ToJson() const override;
};

struct ClientIntegrationResponse : ReceivedRecord {
  std::string AccessToken{};
  std::optional<util::Uuid> Id{};

  util::Status FromJson(const Json& object) override;
};

}  // namespace adapters::vendors::externalkeelcert::api
