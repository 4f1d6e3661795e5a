#pragma once

#include <string>

#include "util/err.hpp"

namespace provider_sim {

// Fetches http://<domain>/<file_path>, following redirects, and returns the body. A non-empty
// `fetch_address` (host:port) is connected to instead of the domain itself, still asking for
// the domain by name.
util::Result<std::string> FetchValidationFile(const std::string& domain, const std::string& file_path,
                                              const std::string& fetch_address);

}  // namespace provider_sim
