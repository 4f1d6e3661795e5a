#include "adapters/vendors/externalkeelcert/api/challenge.hpp"

namespace adapters::vendors::externalkeelcert::api {

using util::json::ReadString;

OrderedJson ChallengeActivationId::ToJson() const { return OrderedJson{{"id", Id.String()}}; }

util::Status ChallengeMeta::FromJson(const Json& object) {
  return ReadAll([&] { return ReadString(object, "content", Content); },
                 [&] { return ReadString(object, "filePath", FilePath); });
}

util::Status ChallengeActivationCodesModel::FromJson(const Json& object) {
  return ReadAll([&] { return ReadString(object, "domain", Domain); }, [&] { return ReadUuid(object, "id", Id); },
                 [&] { return ReadRecord(object, "meta", Meta); },
                 [&] { return ReadString(object, "method", Method); });
}

util::Status PaginatedChallengeActivationCodesModelList::FromJson(const Json& object) {
  return ReadAll([&] { return ReadRecordList(object, "items", Items); },
                 [&] { return util::json::ReadInt(object, "total", Total); });
}

}  // namespace adapters::vendors::externalkeelcert::api
