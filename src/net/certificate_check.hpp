#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "util/err.hpp"

namespace net {

// What a certificate that passed CheckCertificate says of itself.
struct CheckedCertificate {
  std::int64_t NotBefore = 0;  // seconds since the epoch
  std::int64_t NotAfter = 0;
  // The intermediates between it and the trusted root, in that order, as PEM: what goes
  // beside it to whoever serves it. The root stays out, as every client holds it.
  std::string Chain{};
};

// Judges the first certificate of `leaf_pem` for `domain` at `now` (seconds since the epoch),
// before it is installed anywhere: it must be within its validity dates, name the domain
// among its DNS names (a wildcard stands for one whole left-most label), and lead through the
// certificates of `chain_pem` to a root of the run's trust store (HttpSession) in at most
// limits::kChainCertificates certificates, itself included. Certificates of `chain_pem` off
// that path are dropped. The error says which condition failed.
util::Result<CheckedCertificate> CheckCertificate(std::string_view leaf_pem, std::string_view chain_pem,
                                                  std::string_view domain, std::int64_t now);

}  // namespace net
