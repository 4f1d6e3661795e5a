#include "adapters/vendors/externalkeelcert/api/covered_domains.hpp"

#include "adapters/vendors/externalkeelcert/api/certificate.hpp"

namespace adapters::vendors::externalkeelcert::api {
namespace {

constexpr std::string_view kItems = "items";
constexpr std::string_view kTotal = "total";

// The name of the member `value` is, within `object`.
std::string NameOf(const Json& object, const Json* value) {
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (&*it == value) return it.key();
  }
  return {};
}

}  // namespace

CoveredDomains::CoveredDomains(const std::vector<std::string>& wanted) : wanted_(wanted.begin(), wanted.end()) {}

void CoveredDomains::Begin() {
  lists_.clear();
  matched_.clear();
  stream_.emplace(
      std::string(kItems), std::vector<std::string>{std::string(kTotal)}, util::limits::kOrderBytes,
      util::json::ObjectStream::Handlers{
          .ListBegins =
              [this](const std::string& member) {
                lists_[member] = List{};
                return util::Status{};
              },
          .Element = [this](const std::string& member, Json&& order) { return Take(lists_[member], std::move(order)); },
      });
}

util::Status CoveredDomains::Take(List& list, Json&& order) {
  if (!list.Status || order.is_null()) return {};
  CertificateModel model;
  if (list.Status = Decode(order, model); !list.Status || !model.Domains) return {};
  for (std::string& domain : *model.Domains) {
    // An empty name (a null in the answer) names no domain, whatever the panel listed.
    if (!domain.empty() && wanted_.contains(domain) && list.Taken.insert(domain).second) {
      list.Matched.push_back(std::move(domain));
    }
  }
  return {};
}

util::Status CoveredDomains::Feed(std::string_view chunk) { return stream_->Feed(chunk); }

util::Status CoveredDomains::Finish() {
  auto answer = stream_->Finish();
  if (!answer) return std::unexpected(answer.error());
  if (auto object = util::json::ExpectObject(*answer, "the answer"); !object || answer->is_null()) return object;
  // The member the object holds, chosen as a list held whole would choose it.
  if (const Json* items = util::json::FindMember(*answer, kItems); items != nullptr && !items->is_null()) {
    if (auto list = util::json::ExpectList(*items); !list) return list;
    List& list = lists_[NameOf(*answer, items)];
    if (!list.Status) return list.Status;
    matched_ = std::move(list.Matched);
  }
  std::int64_t total = 0;
  return Fields(*answer).Int(kTotal, total).status();
}

}  // namespace adapters::vendors::externalkeelcert::api
