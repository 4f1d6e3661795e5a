#pragma once

#include <cstdint>

#include "adapters/vendors/externalkeelcert/api/wire_record.hpp"

namespace adapters::vendors::externalkeelcert::api {

struct ChallengeActivationId : SentRecord {
  util::Uuid Id{};

  OrderedJson ToJson() const override;
};

struct ChallengeMeta : ReceivedRecord {
  // The exact content of the validation file.
  std::string Content{};
  // Relative to the document root; may begin with "/".
  std::string FilePath{};

  util::Status FromJson(const Json& object) override;
};

struct ChallengeActivationCodesModel : ReceivedRecord {
  std::string Domain{};
  std::optional<util::Uuid> Id{};
  ChallengeMeta Meta{};
  std::string Method{};

  util::Status FromJson(const Json& object) override;
};

struct PaginatedChallengeActivationCodesModelList : ReceivedRecord {
  std::optional<std::vector<ChallengeActivationCodesModel>> Items{};
  // An absent total reads as 0.
  std::int64_t Total = 0;

  util::Status FromJson(const Json& object) override;
};

}  // namespace adapters::vendors::externalkeelcert::api
