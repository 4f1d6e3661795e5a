#include "common/server_stats.hpp"

#include <fmt/format.h>
#include <openssl/ssl.h>

#include <chrono>

namespace sim {
namespace {

using Clock = std::chrono::steady_clock;

// Where the handshake callback finds the counters of its context, and which connections it has
// counted already (TLS 1.3 reports post-handshake messages as handshakes of their own).
int StatsIndex() {
  static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}
int CountedIndex() {
  static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

// Counts every connection handed to the workers.
class CountingPool : public httplib::ThreadPool {
 public:
  CountingPool(std::size_t workers, std::atomic<std::uint64_t>& connections)
      : httplib::ThreadPool(workers), connections_(connections) {}
  void enqueue(std::function<void()> fn) override {
    connections_.fetch_add(1);
    httplib::ThreadPool::enqueue(std::move(fn));
  }

 private:
  std::atomic<std::uint64_t>& connections_;
};

thread_local Clock::time_point request_start{};

}  // namespace

void ServerStats::OnTlsState(const SSL* ssl, int where, int) {
  if ((where & SSL_CB_HANDSHAKE_DONE) == 0) return;
  SSL* mutable_ssl = const_cast<SSL*>(ssl);
  if (SSL_get_ex_data(mutable_ssl, CountedIndex()) != nullptr) return;
  SSL_set_ex_data(mutable_ssl, CountedIndex(), mutable_ssl);
  auto* stats = static_cast<ServerStats*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), StatsIndex()));
  if (stats == nullptr) return;
  (SSL_session_reused(ssl) ? stats->resumed_handshakes_ : stats->full_handshakes_).fetch_add(1);
}

void ServerStats::Attach(httplib::SSLServer& server, std::size_t workers) {
  SSL_CTX* ctx = server.ssl_context();
  SSL_CTX_set_ex_data(ctx, StatsIndex(), this);
  SSL_CTX_set_info_callback(ctx, &ServerStats::OnTlsState);
  server.new_task_queue = [this, workers] { return new CountingPool(workers, connections_); };
  // Counted when routed, so that a client holding its answer finds its request counted; the time
  // is added once the response is written.
  server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
    if (!req.path.starts_with("/__admin")) {
      requests_.fetch_add(1);
      request_start = Clock::now();
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server.set_logger([this](const httplib::Request&, const httplib::Response&) {
    if (request_start == Clock::time_point{}) return;  // not counted
    const auto spent = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - request_start);
    service_us_.fetch_add(static_cast<std::uint64_t>(spent.count()));
    request_start = {};
  });
}

std::string ServerStats::Snapshot() {
  return fmt::format(
      R"({{"seq":{},"connections":{},"handshakes_full":{},"handshakes_resumed":{},"requests":{},"service_us":{}}})",
      seq_.fetch_add(1) + 1, connections_.load(), full_handshakes_.load(), resumed_handshakes_.load(), requests_.load(),
      service_us_.load());
}

}  // namespace sim
