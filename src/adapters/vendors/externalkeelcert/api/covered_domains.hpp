#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/ports/http.hpp"
#include "util/json_stream.hpp"
#include "util/limits.hpp"

namespace adapters::vendors::externalkeelcert::api {

// The answer of the unfiltered certificate list, reduced to the `wanted` domains that some order
// covers, once each, in the provider's order. Read as strictly as the list held whole would be
// (PaginatedCertificateModelList): an order that does not read fails the answer.
class CoveredDomains : public core::ports::JsonStreamTarget {
 public:
  explicit CoveredDomains(const std::vector<std::string>& wanted);

  std::size_t MaxBytes() const override { return util::limits::kOrderListBytes; }
  void Begin() override;
  util::Status Feed(std::string_view chunk) override;
  util::Status Finish() override;

  const std::vector<std::string>& Matched() const { return matched_; }

 private:
  // One "items" member as written; a repeated or differently cased one is kept apart until the
  // end shows which of them the object holds.
  struct List {
    util::Status Status{};
    std::vector<std::string> Matched{};
    std::unordered_set<std::string> Taken{};
  };

  util::Status Take(List& list, util::json::Json&& order);

  std::unordered_set<std::string> wanted_;
  std::map<std::string, List> lists_;
  std::optional<util::json::ObjectStream> stream_;
  std::vector<std::string> matched_;
};

}  // namespace adapters::vendors::externalkeelcert::api
