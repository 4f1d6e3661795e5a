#pragma once

#include <openssl/types.h>

#include <cstdint>
#include <string_view>

#include "net/certificate_check.hpp"

namespace net {

// CheckCertificate against `roots` instead of the run's trust store, so that the judgement can
// run without a session (the fuzz target gives it a store of its own).
util::Result<CheckedCertificate> CheckCertificateAgainst(X509_STORE* roots, std::string_view leaf_pem,
                                                         std::string_view chain_pem, std::string_view domain,
                                                         std::int64_t now);

}  // namespace net
