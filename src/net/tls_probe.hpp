#pragma once

#include <chrono>
#include <expected>
#include <string>

namespace net {

// Where a TLS probe stopped, and why.
struct TlsProbeFailure {
  enum class Stage { Connect, Handshake };
  Stage At = Stage::Connect;
  std::string Text{};
};

// Connects to `address` ("a.b.c.d:port") within `connect_limit` and completes a TLS handshake
// within `handshake_limit`; the server's certificate is not checked. The handshake runs on the
// run's shared TLS session cache, so a client of the same address that follows resumes it.
std::expected<void, TlsProbeFailure> ProbeTls(const std::string& address, std::chrono::milliseconds connect_limit,
                                              std::chrono::milliseconds handshake_limit);

}  // namespace net
