#include "adapters/certificate_presenter/inline_json.hpp"

#include "adapters/json/models_json.hpp"
#include "util/json.hpp"

namespace adapters::certificate_presenter {

util::Result<std::string> InlineJSONPresenter::Present(const std::vector<core::models::TheCertificate>& certificates) {
  if (certificates.empty()) return "null";
  util::json::OrderedJson report = util::json::OrderedJson::array();
  for (const auto& certificate : certificates) report.push_back(json::ToJson(certificate));
  return util::json::DumpHtmlSafe(report);
}

}  // namespace adapters::certificate_presenter
