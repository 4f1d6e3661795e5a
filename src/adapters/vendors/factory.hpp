#pragma once

#include <memory>
#include <string>

#include "core/ports/vendor.hpp"
#include "util/err.hpp"

namespace adapters::vendors {

// The provider adapter for the provider at `url` (trailing "/" removed, nothing else checked);
// its TLS certificate is always verified. Never fails.
util::Result<std::shared_ptr<core::ports::Vendor>> MakeVendor(const std::string& url);

}  // namespace adapters::vendors
