#pragma once

#include <chrono>
#include <string>

#include "core/ports/doctor_probes.hpp"

namespace adapters::doctor {

// Connects to `host`:`port` with the host as server name and reads the leaf certificate the
// server presents, whether or not it verifies; `limit` bounds connect and handshake.
util::Result<core::ports::ServedCertificate> FetchServedCertificate(const std::string& host, int port,
                                                                    std::chrono::milliseconds limit);

}  // namespace adapters::doctor
