#include "common/https_server.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "util/fs.hpp"

namespace sim {
namespace {

int stop_pipe[2] = {-1, -1};

void OnStopSignal(int) {
  const char byte = 1;
  (void)!::write(stop_pipe[1], &byte, 1);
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

util::Status ServeUntilSignalled(httplib::Server& server, const ListenAddress& address, const std::string& ready_file) {
  // A handler and a pipe rather than blocked signals: a blocked mask would be inherited by every
  // program the server starts (the install hook may start a web server), a handler is not.
  if (::pipe2(stop_pipe, O_CLOEXEC) != 0) return util::Fail("cannot create the stop pipe");
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);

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
  std::thread waiter([&server] {
    char byte = 0;
    while (::read(stop_pipe[0], &byte, 1) < 0 && errno == EINTR) {
    }
    server.stop();
  });
  server.listen_after_bind();
  OnStopSignal(0);  // wakes the waiter when something else stopped the server
  waiter.join();
  return {};
}

void ReplyJson(httplib::Response& res, int status, const std::string& body) {
  res.status = status;
  res.set_content(body, "application/json");
}

}  // namespace sim
