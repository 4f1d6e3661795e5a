#pragma once

#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace sim {

// What a stand-in server did, so that a client can be measured against it: TCP connections
// accepted, TLS handshakes (full or resumed), requests routed outside /__admin and the time
// spent answering them, from the parsed request to the written response.
class ServerStats {
 public:
  // Hooks the counters into `server` and has its connections served by `workers` threads.
  // Must happen before the server listens; both must outlive the serving.
  void Attach(httplib::SSLServer& server, std::size_t workers);

  // One line of JSON; `seq` tells successive snapshots apart.
  std::string Snapshot();

 private:
  static void OnTlsState(const SSL* ssl, int where, int ret);

  std::atomic<std::uint64_t> seq_{0};
  std::atomic<std::uint64_t> connections_{0};
  std::atomic<std::uint64_t> full_handshakes_{0};
  std::atomic<std::uint64_t> resumed_handshakes_{0};
  std::atomic<std::uint64_t> requests_{0};
  std::atomic<std::uint64_t> service_us_{0};
};

}  // namespace sim
