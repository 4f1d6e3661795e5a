/*
 * Opens a TCP connection and a TLS handshake on it, then describes the leaf certificate the peer
 * sent. Every address the name resolves to is tried in turn against one shared deadline, and the
 * first that connects carries the handshake. Verification runs but does not abort the handshake,
 * so a bad chain or a wrong name ends up as text in the result, while failures to resolve, connect
 * or shake hands are returned as errors. OpenSSL's per-thread error queue is emptied at several
 * points so that one step's errors are not reported as another's.
 */
#include "net/served_certificate.hpp"

#include <fcntl.h>
#include <netdb.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>

#include "net/certificate_public_key.hpp"
#include "net/handle.hpp"
#include "net/http_session.hpp"
#include "net/session_caches.hpp"
#include "net/sha1.hpp"

namespace net {
namespace {

using Clock = std::chrono::steady_clock;

// Owns the descriptor and closes it on destruction; -1 means that there is nothing to close.
struct Socket {
  int Fd = -1;
  ~Socket() {
    if (Fd >= 0) ::close(Fd);
  }
};

// Clamped at zero because poll() takes a negative timeout as an endless wait; a deadline already
// passed makes it return at once.
int MillisLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// One connection attempt that gives up at the deadline; the socket is blocking afterwards,
// with the time left as its read and write timeout.
bool ConnectBefore(Socket& sock, const addrinfo& address, Clock::time_point deadline) {
  sock.Fd = ::socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, address.ai_protocol);
  if (sock.Fd < 0) return false;
  if (::connect(sock.Fd, address.ai_addr, address.ai_addrlen) != 0) {
    // A non-blocking connect normally reports EINPROGRESS; any other error is final for this
    // address.
    if (errno != EINPROGRESS) return false;
    pollfd waiting{.fd = sock.Fd, .events = POLLOUT, .revents = 0};
    if (::poll(&waiting, 1, MillisLeft(deadline)) != 1) return false;
    // A refused connection also makes the socket writable, so only SO_ERROR tells success from
    // failure.
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(sock.Fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) return false;
  }
  ::fcntl(sock.Fd, F_SETFL, ::fcntl(sock.Fd, F_GETFL) & ~O_NONBLOCK);
  const int left = MillisLeft(deadline);
  const timeval timeout{.tv_sec = left / 1000, .tv_usec = (left % 1000) * 1000};
  ::setsockopt(sock.Fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  ::setsockopt(sock.Fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  return true;
}

// Prints the name into a memory BIO in RFC 2253 form, which lists the most specific part first, as
// in "CN=a.example,O=Org". The BIO owns the bytes, so they are copied out before it is freed.
std::string NameText(const X509_NAME* name) {
  const Owned<BIO, BIO_free> bio(BIO_new(BIO_s_mem()));
  X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_RFC2253);
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(size));
}

// Certificate times are in UTC, hence timegm() rather than mktime(), which would apply the local
// time zone. A time that cannot be parsed gives a default Instant.
util::Instant NotAfter(const X509* cert) {
  std::tm parts{};
  if (ASN1_TIME_to_tm(X509_get0_notAfter(cert), &parts) != 1) return {};
  return util::Instant::FromUnix(timegm(&parts));
}

// Writes the certificate as PEM because CertificatePublicKey() takes text, then hashes what that
// returns. When no key comes back the result is empty, and the certificate is still reported.
std::string ModulusSha1(X509* cert) {
  const Owned<BIO, BIO_free> bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_X509(bio.get(), cert);
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  auto public_key = CertificatePublicKey(std::string_view(data, static_cast<std::size_t>(size)));
  ERR_clear_error();
  return public_key ? Sha1Hex(*public_key) : std::string();
}

// Appends the oldest queued OpenSSL reason to `what`, or returns `what` alone when the queue is
// empty. The rest of the queue is dropped.
util::Err TlsError(const std::string& what) {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  return util::Err::Make(code == 0 ? what : what + ": " + ERR_reason_error_string(code));
}

}  // namespace

util::Result<ServedCertificate> ReadServedCertificate(const std::string& host, int port,
                                                      std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Without a socket type the resolver would list each address once per type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (const int code = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found); code != 0) {
    return util::Fail(std::string("cannot resolve: ") + gai_strerror(code));
  }
  const Owned<addrinfo, freeaddrinfo> owned(found);
  Socket sock;
  bool connected = false;
  for (const addrinfo* entry = found; entry != nullptr && !connected && MillisLeft(deadline) > 0;
       entry = entry->ai_next) {
    // A new Socket for each address, so a failed attempt closes its descriptor before the next
    // begins. On success the swap leaves -1 here, and the outer `sock` keeps the connection open.
    Socket attempt;
    connected = ConnectBefore(attempt, *entry, deadline);
    if (connected) std::swap(sock.Fd, attempt.Fd);
  }
  if (!connected) return util::Fail("cannot connect to port " + std::to_string(port));

  const Owned<SSL_CTX, SSL_CTX_free> ctx(SSL_CTX_new(TLS_client_method()));
  if (!ctx) return std::unexpected(TlsError("cannot set up TLS"));
  // The run's one trust store; without it nothing can verify, which is said as such rather
  // than as an unknown issuer.
  const bool trusted_roots = HttpSession::Current()->Caches().TrustFor(ctx.get()) == CURLE_OK;
  // Entries left by loading the trust store would otherwise be taken by TlsError() as the reason
  // for a failed handshake.
  ERR_clear_error();
  // The leaf is wanted even when it does not verify; the outcome is read afterwards.
  SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_NONE, nullptr);
  const Owned<SSL, SSL_free> ssl(SSL_new(ctx.get()));
  // The SSL object does not take over the descriptor: `sock` still closes it, after `ssl` is
  // freed, since it was declared earlier.
  SSL_set_fd(ssl.get(), sock.Fd);
  SSL_set_tlsext_host_name(ssl.get(), host.c_str());
  // Makes the name part of verification, so a valid chain for another host also shows up in the
  // verify result.
  SSL_set1_host(ssl.get(), host.c_str());
  // The host-name policy of the HTTP paths: no partial wildcards such as w*.example.
  SSL_set_hostflags(ssl.get(), X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  if (SSL_connect(ssl.get()) != 1) return std::unexpected(TlsError("TLS handshake failed"));

  const Owned<X509, X509_free> leaf(SSL_get1_peer_certificate(ssl.get()));
  if (!leaf) return util::Fail("the server presented no certificate");
  ServedCertificate served{.Subject = NameText(X509_get_subject_name(leaf.get())),
                           .Issuer = NameText(X509_get_issuer_name(leaf.get())),
                           .NotAfter = NotAfter(leaf.get()),
                           .ModulusSha1 = ModulusSha1(leaf.get())};
  if (!trusted_roots) {
    served.VerifyError = "the trusted certificates of this machine cannot be read";
  } else if (const long verified = SSL_get_verify_result(ssl.get()); verified != X509_V_OK) {
    served.VerifyError = X509_verify_cert_error_string(verified);
  }
  SSL_shutdown(ssl.get());
  // Whatever the shutdown queued must not reach the next OpenSSL user on this thread.
  ERR_clear_error();
  return served;
}

}  // namespace net
