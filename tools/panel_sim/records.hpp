#pragma once

// The JSON records the panel answers with, member names and types as cPanel documents them.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "common/crypto.hpp"
#include "panel_sim/ssl_store.hpp"

namespace panel_sim {

// A certificate as SSL::installed_host describes it.
nlohmann::json CertificateRecord(X509* cert, const std::string& id);
// A certificate as SSL::installed_hosts describes it: installed_host's members and the
// automatic-certificate ones.
nlohmann::json HostCertificateRecord(X509* cert, const std::string& id);
// One flat entry of SSL::list_certs; `configured` tells whether it is installed anywhere.
nlohmann::json ListedCertificateRecord(const StoredCert& stored, bool configured);
// The key text is only part of the answer that created the key.
nlohmann::json KeyRecord(const StoredKey& key, bool with_text);
nlohmann::json RequestRecord(X509_REQ* req, const std::string& id, const std::string& friendly_name,
                             std::int64_t created, const StoredKey& key);

}  // namespace panel_sim
