#include "common/https_server.hpp"

#include <pthread.h>
#include <signal.h>

#include <thread>

#include "util/fs.hpp"

namespace sim {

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

util::Status ServeUntilSignalled(httplib::Server& server, const ListenAddress& address, const std::string& ready_file) {
  // Blocked before any server thread exists, so only the waiter below ever takes them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  int port = address.Port;
  if (port == 0) {
    port = server.bind_to_any_port(address.Host);
  } else if (!server.bind_to_port(address.Host, port)) {
    port = -1;
  }
  if (port < 0) return util::Fail("cannot listen on " + address.Host + ":" + std::to_string(address.Port));
  if (!ready_file.empty()) {
    if (auto st = util::GlobalFs().WriteFileAtomic(ready_file, address.Host + ":" + std::to_string(port), 0644); !st) {
      return st;
    }
  }
  std::thread waiter([&server, signals] {
    int received = 0;
    sigwait(&signals, &received);
    server.stop();
  });
  server.listen_after_bind();
  pthread_kill(waiter.native_handle(), SIGTERM);  // wakes the waiter when something else stopped the server
  waiter.join();
  return {};
}

void ReplyJson(httplib::Response& res, int status, const std::string& body) {
  res.status = status;
  res.set_content(body, "application/json");
}

}  // namespace sim
