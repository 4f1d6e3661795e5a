#pragma once

#include <string>
#include <string_view>

#include "util/err.hpp"

namespace net {

// The public key of the first certificate in `pem` as cPanel writes it, in lower-case
// hexadecimal: the RSA modulus, or for an EC key the compressed point (cPanel's
// "ecdsa_public").
util::Result<std::string> CertificatePublicKey(std::string_view pem);

}  // namespace net
