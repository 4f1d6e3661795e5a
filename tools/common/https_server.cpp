#include "common/https_server.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "common/server_stats.hpp"
#include "util/fs.hpp"

namespace sim {
namespace {

int signal_pipe[2] = {-1, -1};
constexpr char kStop = 1;
constexpr char kDumpStats = 2;

// Generous next to common servers, so that a client's own connection reuse is what shows.
constexpr std::size_t kRequestsPerConnection = 100000;
constexpr time_t kIdleSeconds = 60;
// Each open connection holds a worker while it idles.
constexpr std::size_t kWorkers = 64;

void OnSignal(int signal) {
  const char byte = signal == SIGUSR1 ? kDumpStats : kStop;
  (void)!::write(signal_pipe[1], &byte, 1);
}

util::Status WriteStats(ServerStats& stats, const std::string& file) {
  if (file.empty()) return {};
  return util::GlobalFs().WriteFile(file, stats.Snapshot() + "\n", 0644);
}

}  // namespace

util::Result<ListenAddress> ParseListenAddress(std::string_view text) {
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0)
    return util::Fail("address must be host:port: " + std::string(text));
  ListenAddress address{.Host = std::string(text.substr(0, colon))};
  try {
    std::size_t used = 0;
    address.Port = std::stoi(std::string(text.substr(colon + 1)), &used);
    if (used != text.size() - colon - 1 || address.Port < 0 || address.Port > 65535) throw std::out_of_range("port");
  } catch (const std::exception&) {
    return util::Fail("invalid port in address: " + std::string(text));
  }
  return address;
}

util::Status ServeUntilSignalled(httplib::SSLServer& server, const ListenAddress& address, const ServeFiles& files) {
  // A handler and a pipe rather than blocked signals: a blocked mask would be inherited by every
  // program the server starts (the install hook may start a web server), a handler is not.
  if (::pipe2(signal_pipe, O_CLOEXEC) != 0) return util::Fail("cannot create the signal pipe");
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGTERM, SIGINT, SIGUSR1}) ::sigaction(signal, &action, nullptr);

  ServerStats stats;
  stats.Attach(server, kWorkers);
  server.set_keep_alive_max_count(kRequestsPerConnection);
  server.set_keep_alive_timeout(kIdleSeconds);
  // Headers and body go out as separate writes; without this the body waits for the client's
  // delayed acknowledgement.
  server.set_tcp_nodelay(true);

  int port = address.Port;
  if (port == 0) {
    port = server.bind_to_any_port(address.Host);
  } else if (!server.bind_to_port(address.Host, port)) {
    port = -1;
  }
  if (port < 0) return util::Fail("cannot listen on " + address.Host + ":" + std::to_string(address.Port));
  if (!files.Ready.empty()) {
    if (auto st = util::GlobalFs().WriteFile(files.Ready, address.Host + ":" + std::to_string(port), 0644); !st) {
      return st;
    }
  }
  std::thread waiter([&] {
    char byte = 0;
    while (true) {
      const auto got = ::read(signal_pipe[0], &byte, 1);
      if (got < 0 && errno == EINTR) continue;
      if (got != 1 || byte != kDumpStats) break;
      (void)WriteStats(stats, files.Stats);
    }
    server.stop();
  });
  server.listen_after_bind();
  OnSignal(SIGTERM);  // wakes the waiter when something else stopped the server
  waiter.join();
  return WriteStats(stats, files.Stats);
}

void ReplyJson(httplib::Response& res, int status, const std::string& body) {
  res.status = status;
  res.set_content(body, "application/json");
}

}  // namespace sim
