#pragma once

#include <string>
#include <string_view>

#include "util/err.hpp"

namespace adapters::control_panel::cpanel::uapi::cli {

// The RSA modulus of the first certificate in `pem`, as hexadecimal digits.
util::Result<std::string> CertificateModulus(std::string_view pem);

// Whether two moduli written as hexadecimal digits are the same number; letter case and
// leading zeros do not count, and an empty modulus matches nothing.
bool SameModulus(std::string_view a, std::string_view b);

}  // namespace adapters::control_panel::cpanel::uapi::cli
