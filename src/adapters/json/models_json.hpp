#pragma once

// JSON form of the domain records: member order as declared, absent references as null,
// instants as RFC 3339 text.

#include "core/models/certificate.hpp"
#include "util/json.hpp"

namespace adapters::json {

util::json::OrderedJson ToJson(const core::models::ControlPanelSSLInfo* info);
util::json::OrderedJson ToJson(const core::models::ProviderSSLInfo* info);
util::json::OrderedJson ToJson(const core::models::TheCertificate& certificate);
util::json::OrderedJson ToJson(const core::models::ActivationChallenge& challenge);
util::json::OrderedJson ToJson(const core::models::PEM& pem);
util::json::OrderedJson ToJson(const core::models::Domain& domain);

}  // namespace adapters::json
