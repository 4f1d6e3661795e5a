#include "panel_sim/envelope.hpp"

namespace panel_sim {

nlohmann::json UapiResult(const Reply& reply) {
  return {{"data", reply.Data},
          {"errors", reply.Ok ? nlohmann::json(nullptr) : nlohmann::json::array({reply.Error})},
          {"messages", nullptr},
          {"metadata", nlohmann::json::object()},
          {"status", reply.Ok ? 1 : 0},
          {"warnings", nullptr}};
}

nlohmann::json UapiEnvelope(const Call& call, const Reply& reply) {
  return {{"apiversion", 3}, {"func", call.Function}, {"module", call.Module}, {"result", UapiResult(reply)}};
}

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
