#pragma once

#include <chrono>
#include <string>

#include "util/err.hpp"
#include "util/instant.hpp"

namespace net {

// The leaf certificate a server presents, and whether it verifies.
struct ServedCertificate {
  std::string Subject{};
  std::string Issuer{};
  util::Instant NotAfter{};
  // Empty when the chain verifies against the trust roots for the name.
  std::string VerifyError{};
  std::string ModulusSha1{};
};

// Connects to `host`:`port` with the host as server name and reads the leaf certificate the
// server presents, whether or not it verifies; `limit` bounds connect and handshake.
util::Result<ServedCertificate> ReadServedCertificate(const std::string& host, int port,
                                                      std::chrono::milliseconds limit);

}  // namespace net
