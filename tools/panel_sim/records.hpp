#pragma once

// The JSON records the panel answers with, member names and types as the agent decodes them.

#include <nlohmann/json.hpp>
#include <string>

#include "common/crypto.hpp"
#include "panel_sim/ssl_store.hpp"

namespace panel_sim {

nlohmann::json CertificateRecord(X509* cert, const std::string& id);
// The key text is only part of the answer that created the key.
nlohmann::json KeyRecord(const StoredKey& key, bool with_text);
nlohmann::json RequestRecord(X509_REQ* req, const std::string& id, const StoredKey& key);

}  // namespace panel_sim
