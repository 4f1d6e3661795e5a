#include "panel_sim/envelope.hpp"

namespace panel_sim {

namespace {

nlohmann::json TextsOrNull(const std::vector<std::string>& texts) {
  return texts.empty() ? nlohmann::json(nullptr) : nlohmann::json(texts);
}

}  // namespace

// The flat shape of the /execute/ examples (https://api.docs.cpanel.net/cpanel/introduction/),
// with the members every response schema gives, e.g.
// https://api.docs.cpanel.net/openapi/cpanel/operation/create_full_access/ : errors, messages
// and warnings each an array of strings or null, metadata an object, status 1 or 0.
nlohmann::json UapiResult(const Reply& reply) {
  return {{"data", reply.Data},
          {"errors", reply.Ok ? nlohmann::json(nullptr) : nlohmann::json::array({reply.Error})},
          {"messages", TextsOrNull(reply.Messages)},
          {"metadata", reply.Transformed ? nlohmann::json{{"transformed", 1}} : nlohmann::json::object()},
          {"status", reply.Ok ? 1 : 0},
          {"warnings", TextsOrNull(reply.Warnings)}};
}

// The wrapped shape of the response samples, which all show `uapi --output=jsonpretty`.
nlohmann::json UapiEnvelope(const Call& call, const Reply& reply) {
  return {{"apiversion", 3}, {"func", call.Function}, {"module", call.Module}, {"result", UapiResult(reply)}};
}

// https://api.docs.cpanel.net/cpanel-api-2/cpanel-api-2-returdata/ ; the "error" text on
// failure is what the tool adds beside the documented members.
nlohmann::json Cpapi2Envelope(const Call& call, const Reply& reply) {
  nlohmann::json result = {{"apiversion", 2},
                           {"data", reply.Data},
                           {"event", {{"result", reply.Ok ? 1 : 0}}},
                           {"func", call.Function},
                           {"module", call.Module}};
  if (!reply.Ok) result["error"] = reply.Error;
  return {{"cpanelresult", result}};
}

}  // namespace panel_sim
