#include "net/tls_probe.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "net/handle.hpp"
#include "net/http_session.hpp"
#include "net/session_caches.hpp"
#include "util/err.hpp"

namespace net {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kTicketWait = std::chrono::milliseconds(50);
// The library wakes the wait earlier when one of its own timers is due.
constexpr int kPollSliceMs = 1'000;

class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }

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

// Hands the connected socket to the library instead of letting it open one.
curl_socket_t HandOver(void* socket, curlsocktype, curl_sockaddr*) {
  const int fd = static_cast<Socket*>(socket)->Release();
  return fd >= 0 ? fd : CURL_SOCKET_BAD;
}

int AlreadyConnected(void*, curl_socket_t, curlsocktype) { return CURL_SOCKOPT_ALREADY_CONNECTED; }

// A TLS 1.3 server sends its session ticket after the handshake; reading it lets the next
// connection to the panel resume. A server that sends none costs a short wait.
void TakeSessionTicket(CURL* handle) {
  char ignored[256];
  std::size_t read = 0;
  // The finished transfer let go of its connection; a read takes it back.
  if (curl_easy_recv(handle, ignored, sizeof ignored, &read) != CURLE_AGAIN) return;
  curl_tlssessioninfo* tls = nullptr;
  curl_socket_t fd = CURL_SOCKET_BAD;
  if (curl_easy_getinfo(handle, CURLINFO_TLS_SSL_PTR, &tls) != CURLE_OK || tls == nullptr ||
      tls->backend != CURLSSLBACKEND_OPENSSL || tls->internals == nullptr ||
      curl_easy_getinfo(handle, CURLINFO_ACTIVESOCKET, &fd) != CURLE_OK || fd == CURL_SOCKET_BAD) {
    return;
  }
  const SSL* ssl = static_cast<const SSL*>(tls->internals);
  // Before TLS 1.3 the handshake itself settles the session.
  if (SSL_version(ssl) < TLS1_3_VERSION) return;
  const auto deadline = Clock::now() + kTicketWait;
  while (SSL_SESSION_has_ticket(SSL_get0_session(ssl)) == 0 && WaitFor(fd, POLLIN, deadline)) {
    if (curl_easy_recv(handle, ignored, sizeof ignored, &read) != CURLE_AGAIN) return;
  }
}

// The handshake runs in the HTTP library on the run's shared TLS session cache, so the panel
// client's connection that follows resumes this session instead of a second full handshake.
// Only a client with the same TLS settings, the certificate unchecked, may resume it.
// A transfer stack of its own closes the connection when the transfer is removed; the shared
// connection cache would keep it open until the run ends.
util::Status Handshake(Socket& socket, const std::string& address, std::chrono::milliseconds timeout) {
  const auto session = HttpSession::Current();
  // Outlives the handle, which may write to it until it is cleaned up.
  char error[CURL_ERROR_SIZE] = {};
  const Owned<CURL, curl_easy_cleanup> handle(curl_easy_init());
  const Owned<CURLM, curl_multi_cleanup> stack(curl_multi_init());
  if (!handle || !stack) return util::Fail("cannot create TLS connection");
  CURL* h = handle.get();
  const std::string url = "https://" + address + "/";
  session->Caches().Attach(h);
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_CONNECT_ONLY, 1L);
  curl_easy_setopt(h, CURLOPT_PROXY, "");
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 0L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 0L);
  curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, HandOver);
  curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, &socket);
  curl_easy_setopt(h, CURLOPT_SOCKOPTFUNCTION, AlreadyConnected);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout.count()));
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
  curl_multi_add_handle(stack.get(), h);

  int running = 1;
  while (running > 0) {
    if (curl_multi_perform(stack.get(), &running) != CURLM_OK) break;
    if (running > 0) curl_multi_poll(stack.get(), nullptr, 0, kPollSliceMs, nullptr);
  }
  CURLcode result = CURLE_FAILED_INIT;
  int queued = 0;
  while (const CURLMsg* message = curl_multi_info_read(stack.get(), &queued)) {
    if (message->msg == CURLMSG_DONE) result = message->data.result;
  }
  if (result == CURLE_OK) TakeSessionTicket(h);
  curl_multi_remove_handle(stack.get(), h);
  if (result == CURLE_OPERATION_TIMEDOUT) return util::Fail("TLS handshake timeout");
  if (result != CURLE_OK) return util::Fail(error[0] != '\0' ? error : curl_easy_strerror(result));
  return {};
}

}  // namespace

std::expected<void, TlsProbeFailure> ProbeTls(const std::string& address, std::chrono::milliseconds connect_limit,
                                              std::chrono::milliseconds handshake_limit) {
  using Stage = TlsProbeFailure::Stage;
  Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  util::Status connected =
      socket.fd() >= 0 ? Connect(socket.fd(), address, connect_limit) : util::Fail(std::strerror(errno));
  if (!connected) return std::unexpected(TlsProbeFailure{Stage::Connect, connected.error().text()});
  if (auto shaken = Handshake(socket, address, handshake_limit); !shaken) {
    return std::unexpected(TlsProbeFailure{Stage::Handshake, shaken.error().text()});
  }
  return {};
}

}  // namespace net
