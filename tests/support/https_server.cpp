#include "support/https_server.hpp"

#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace testing_support {
namespace {

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
  void operator()(X509* cert) const { X509_free(cert); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  Check(ext != nullptr, "extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// A certificate for `key`, valid from an hour ago for a day, signed by the issuer's key.
Cert MakeCert(EVP_PKEY* key, const char* common_name, long serial, X509* issuer, EVP_PKEY* issuer_key) {
  Cert cert(X509_new());
  Check(cert != nullptr, "allocation");
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
  X509* signer = issuer != nullptr ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  AddExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
  AddExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
  if (issuer == nullptr) {
    AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature");
    AddExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    AddExtension(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1,IP:::1,DNS:localhost");
  }
  Check(X509_sign(cert.get(), issuer_key != nullptr ? issuer_key : key, EVP_sha256()) > 0, "signing");
  return cert;
}

void WritePem(const std::string& path, X509* cert) {
  FILE* out = std::fopen(path.c_str(), "w");
  Check(out != nullptr, "ca file");
  const bool written = PEM_write_X509(out, cert) == 1;
  std::fclose(out);
  Check(written, "ca file");
}

// Counts every accepted connection: the server queues one task per connection.
class CountingPool : public httplib::ThreadPool {
 public:
  CountingPool(std::size_t threads, std::shared_ptr<std::atomic<int>> accepted)
      : httplib::ThreadPool(threads), accepted_(std::move(accepted)) {}

  void enqueue(std::function<void()> fn) override {
    ++*accepted_;
    httplib::ThreadPool::enqueue(std::move(fn));
  }

 private:
  std::shared_ptr<std::atomic<int>> accepted_;
};

}  // namespace

ScopedEnv::ScopedEnv(std::string name, const std::string& value) : name_(std::move(name)) {
  if (const char* old = std::getenv(name_.c_str())) old_ = old;
  ::setenv(name_.c_str(), value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
  if (old_) {
    ::setenv(name_.c_str(), old_->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

HttpsServer::HttpsServer(bool trust_ca) {
  Key ca_key(EVP_EC_gen("P-256"));
  Key leaf_key(EVP_EC_gen("P-256"));
  Check(ca_key && leaf_key, "key generation");
  Cert ca = MakeCert(ca_key.get(), "keelcert test CA", 1, nullptr, nullptr);
  Cert leaf = MakeCert(leaf_key.get(), "127.0.0.1", 2, ca.get(), ca_key.get());
  ca_file_ = dir_ / "ca.pem";
  WritePem(ca_file_, ca.get());

  // The server takes its own references to certificate and key.
  server_ = std::make_unique<httplib::SSLServer>(leaf.get(), leaf_key.get());
  Check(server_->is_valid(), "server context");
  // Enough to show that a client keeps one connection for a long run of requests.
  server_->set_keep_alive_max_count(100000);
  // Replies go out in more than one write; without this, delayed acknowledgements stall each one.
  server_->set_tcp_nodelay(true);
  server_->new_task_queue = [accepted = accepted_] { return new CountingPool(8, accepted); };
  if (trust_ca) {
    trust_.emplace("SSL_CERT_FILE", ca_file_);
    no_proxy_.emplace("no_proxy", "127.0.0.1,localhost,::1");
  }
}

HttpsServer::~HttpsServer() {
  // Handlers still hanging must return before the server can stop.
  *stopping_ = true;
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

void HttpsServer::Start() {
  port_ = server_->bind_to_any_port("127.0.0.1");
  Check(port_ > 0, "bind");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!server_->is_running()) {
    Check(std::chrono::steady_clock::now() < deadline, "listen");
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void HttpsServer::HangUntilStopped() const {
  while (!Stopping()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

long HttpsServer::ResumedHandshakes() const { return SSL_CTX_sess_hits(server_->ssl_context()); }

std::string HttpsServer::BaseUrl() const { return "https://127.0.0.1:" + std::to_string(port_); }

int UnusedLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof(addr);
  Check(fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0,
        "unused port");
  ::close(fd);
  return ntohs(addr.sin_port);
}

}  // namespace testing_support
