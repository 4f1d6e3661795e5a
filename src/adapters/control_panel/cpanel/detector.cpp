#include "adapters/control_panel/cpanel/detector.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "core/models/ssl_info.hpp"
#include "util/logger.hpp"
#include "util/sigpipe.hpp"

namespace adapters::control_panel::cpanel {
namespace {

using Clock = std::chrono::steady_clock;

class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

int RemainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Waits until the socket is ready for `events` or the deadline passes.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd pfd{fd, events, 0};
    const int ready = ::poll(&pfd, 1, RemainingMs(deadline));
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

util::Status Connect(int fd, const std::string& address, std::chrono::milliseconds timeout) {
  const std::size_t colon = address.rfind(':');
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(static_cast<uint16_t>(std::stoi(address.substr(colon + 1))));
  if (::inet_pton(AF_INET, address.substr(0, colon).c_str(), &target.sin_addr) != 1) {
    return util::Fail("dial tcp " + address + ": invalid address");
  }
  if (::connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0) return {};
  if (errno != EINPROGRESS) return util::Fail("dial tcp " + address + ": connect: " + std::strerror(errno));
  if (!WaitFor(fd, POLLOUT, Clock::now() + timeout)) return util::Fail("dial tcp " + address + ": i/o timeout");
  int error = 0;
  socklen_t length = sizeof error;
  ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
  if (error != 0) return util::Fail("dial tcp " + address + ": connect: " + std::strerror(error));
  return {};
}

std::string SslErrorText(int ssl_error) {
  if (const unsigned long code = ERR_get_error(); code != 0) {
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    ERR_clear_error();
    return text;
  }
  if (ssl_error == SSL_ERROR_SYSCALL || ssl_error == SSL_ERROR_ZERO_RETURN) return "EOF";
  return "TLS error " + std::to_string(ssl_error);
}

util::Status Handshake(int fd, std::chrono::milliseconds timeout) {
  std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ctx(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
  if (!ctx) return util::Fail("cannot create TLS context");
  SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_NONE, nullptr);
  std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(ctx.get()), SSL_free);
  if (!ssl || SSL_set_fd(ssl.get(), fd) != 1) return util::Fail("cannot create TLS connection");
  const auto deadline = Clock::now() + timeout;
  util::SigpipeIgnored guard;
  for (;;) {
    const int rc = SSL_connect(ssl.get());
    if (rc == 1) break;
    const int error = SSL_get_error(ssl.get(), rc);
    const short wanted = error == SSL_ERROR_WANT_READ ? POLLIN : error == SSL_ERROR_WANT_WRITE ? POLLOUT : 0;
    if (wanted == 0) return util::Fail(SslErrorText(error));
    if (!WaitFor(fd, wanted, deadline)) return util::Fail("TLS handshake timeout");
  }
  (void)SSL_shutdown(ssl.get());
  return {};
}

}  // namespace

core::ports::Detection Detector::Detect() {
  const core::ports::Detection unknown{"unknown", false};
  Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  util::Status connected =
      socket.fd() >= 0 ? Connect(socket.fd(), address_, connect_timeout_) : util::Fail(std::strerror(errno));
  if (!connected) {
    util::log::Debugf("cPanelDetector: Failed to connect to {}: {}\n", address_, connected.error().text());
    return unknown;
  }
  if (auto shaken = Handshake(socket.fd(), handshake_timeout_); !shaken) {
    util::log::Debugf("cPanelDetector: TLS handshake failed on {}: {}\n", address_, shaken.error().text());
    return unknown;
  }
  util::log::Debug("cPanelDetector: cPanel detected via UAPI port.");
  return {core::models::kControlPanelCPanel, true};
}

}  // namespace adapters::control_panel::cpanel
