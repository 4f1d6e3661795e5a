#include "app/error_output.hpp"

#include "core/models/error.hpp"
#include "util/json.hpp"
#include "util/text.hpp"

namespace app {

std::string FormatFailure(const util::Err& err, bool interactive) {
  const std::string line = "Error: " + err.text();
  if (interactive) return "Error: " + util::ForTerminal(err.text()) + "\n";
  if (const auto* record = err.Find<core::models::Error>()) {
    util::json::OrderedJson object;
    object["message"] = record->Message;
    object["code"] = record->Code;
    return util::json::DumpHtmlSafe(object) + "\n";
  }
  return "{\"error\": " + util::json::QuoteHtmlSafe(line) + "}\n";
}

}  // namespace app
