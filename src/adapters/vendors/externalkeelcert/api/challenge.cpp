#include "adapters/vendors/externalkeelcert/api/challenge.hpp"

namespace adapters::vendors::externalkeelcert::api {

OrderedJson ChallengeActivationId::ToJson() const { return OrderedJson{{"id", Id.String()}}; }

util::Status ChallengeMeta::FromJson(const Json& object) {
  return Fields(object).Text("content", Content).Text("filePath", FilePath).status();
}

util::Status ChallengeActivationCodesModel::FromJson(const Json& object) {
  return Fields(object)
      .Text("domain", Domain)
      .Read("id", Id, ReadUuid)
      .Record("meta", Meta)
      .Text("method", Method)
      .status();
}

util::Status PaginatedChallengeActivationCodesModelList::FromJson(const Json& object) {
  return Fields(object).Record("items", Items).Int("total", Total).status();
}

}  // namespace adapters::vendors::externalkeelcert::api
