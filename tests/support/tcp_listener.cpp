#include "support/tcp_listener.hpp"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace testing_support {

TcpListener::TcpListener(bool hang_up) : hang_up_(hang_up) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof(addr);
  if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
      ::listen(listen_fd_, 16) != 0 || ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    throw std::runtime_error("test listener: bind");
  }
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { Serve(); });
}

TcpListener::~TcpListener() {
  stop_ = true;
  thread_.join();
  ::close(listen_fd_);
}

std::string TcpListener::Received() const {
  std::lock_guard lock(mu_);
  return received_;
}

void TcpListener::Serve() {
  std::vector<pollfd> fds{{listen_fd_, POLLIN, 0}};
  while (!stop_) {
    if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
    if (fds[0].revents & POLLIN) {
      if (const int conn = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC); conn >= 0) {
        fds.push_back({conn, POLLIN, 0});
      }
    }
    for (std::size_t i = 1; i < fds.size();) {
      char buf[4096];
      const ssize_t n = (fds[i].revents & (POLLIN | POLLHUP)) ? ::read(fds[i].fd, buf, sizeof(buf)) : -1;
      if (n > 0) {
        std::lock_guard lock(mu_);
        received_.append(buf, static_cast<std::size_t>(n));
      }
      if (n == 0 || (n > 0 && hang_up_)) {
        ::close(fds[i].fd);
        fds.erase(fds.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      ++i;
    }
  }
  for (std::size_t i = 1; i < fds.size(); ++i) ::close(fds[i].fd);
}

}  // namespace testing_support
