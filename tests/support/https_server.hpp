#pragma once

#include <httplib.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "support/temp_dir.hpp"

namespace testing_support {

// Sets an environment variable for its own lifetime and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::string& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// An HTTPS server on 127.0.0.1 with a certificate from a throwaway CA made at construction.
// Register handlers through Routes(), then Start(). While `trust_ca` holds, SSL_CERT_FILE
// names the CA (so clients made from then on trust it) and no_proxy keeps loopback direct.
class HttpsServer {
 public:
  explicit HttpsServer(bool trust_ca = true);
  ~HttpsServer();
  HttpsServer(const HttpsServer&) = delete;
  HttpsServer& operator=(const HttpsServer&) = delete;

  httplib::Server& Routes() { return *server_; }
  void Start();

  int Port() const { return port_; }
  // "https://127.0.0.1:<port>"
  std::string BaseUrl() const;
  const std::string& CaFile() const { return ca_file_; }
  // TCP connections accepted so far.
  int AcceptedConnections() const { return accepted_->load(); }
  // TLS handshakes that resumed an earlier session.
  long ResumedHandshakes() const;
  // For handlers that never answer: returns once the server is being torn down.
  void HangUntilStopped() const;
  bool Stopping() const { return stopping_->load(); }

 private:
  TempDir dir_;
  std::string ca_file_;
  std::shared_ptr<std::atomic<int>> accepted_ = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<bool>> stopping_ = std::make_shared<std::atomic<bool>>(false);
  std::unique_ptr<httplib::SSLServer> server_;
  std::optional<ScopedEnv> trust_;
  std::optional<ScopedEnv> no_proxy_;
  std::thread thread_;
  int port_ = 0;
};

// A loopback port on which nothing listens (it was bound and released again).
int UnusedLoopbackPort();

}  // namespace testing_support
