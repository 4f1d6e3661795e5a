#pragma once

#include <nlohmann/json.hpp>

#include "panel_sim/api.hpp"

namespace panel_sim {

// The UAPI result object; the HTTPS interface answers with it alone.
nlohmann::json UapiResult(const Reply& reply);
// The UAPI envelope as the command-line tool prints it.
nlohmann::json UapiEnvelope(const Call& call, const Reply& reply);
// The CPAPI2 envelope, the same from the tool and over HTTPS.
nlohmann::json Cpapi2Envelope(const Call& call, const Reply& reply);

}  // namespace panel_sim
