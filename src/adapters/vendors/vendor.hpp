#pragma once

#include <memory>
#include <string>

#include "adapters/connector/connector.hpp"
#include "core/ports/vendor.hpp"
#include "util/err.hpp"

namespace adapters::vendors {

// The provider adapter for the provider at `url` (trailing "/" removed); its TLS certificate is
// always verified. Fails, before anything is sent, unless `url` is https:// with a host.
// `limits` bound each exchange with the provider.
util::Result<std::shared_ptr<core::ports::Vendor>> MakeVendor(const std::string& url,
                                                              const connector::Limits& limits = {});

}  // namespace adapters::vendors
