/*
 * Carries a newly created token out of its decoded reply; UserAPI::CreateApiToken passes on the
 * token text and drops the creation time.
 */
#pragma once

#include <cstdint>
#include <string>

#include "adapters/control_panel/cpanel/uapi/records/decode.hpp"

namespace adapters::control_panel::cpanel::uapi::records {

// A new full-access API token.
struct TokenCreateFullAccessResult {
  std::string Token{};
  std::int64_t CreatedTime = 0;
};

util::Status Decode(const Json& value, TokenCreateFullAccessResult& out);

}  // namespace adapters::control_panel::cpanel::uapi::records
