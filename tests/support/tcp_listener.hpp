#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace testing_support {

// A TCP listener on 127.0.0.1 that records every byte it receives and never answers: a peer
// that hangs after accept, or a proxy that should never be asked. With `hang_up` set, it
// closes each connection as soon as something arrived, so a client fails at once.
class TcpListener {
 public:
  explicit TcpListener(bool hang_up = false);
  ~TcpListener();
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;

  int Port() const { return port_; }
  // What arrived so far, over all connections.
  std::string Received() const;

 private:
  void Serve();

  bool hang_up_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mu_;
  std::string received_;
  std::thread thread_;
};

}  // namespace testing_support
