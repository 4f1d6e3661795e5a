#pragma once

#include <httplib.h>

#include <string>
#include <string_view>

#include "util/err.hpp"

namespace sim {

struct ListenAddress {
  std::string Host{};
  int Port = 0;  // 0 asks the system for a free port
};

util::Result<ListenAddress> ParseListenAddress(std::string_view text);

struct ServeFiles {
  std::string Ready{};  // receives the bound "host:port" once the server listens
  std::string Stats{};  // receives the server's counters on SIGUSR1 and at the end
};

// Binds `server`, writes the files that are named and serves until SIGTERM or SIGINT arrives.
// Connections stay open for many requests, as a production server keeps them.
util::Status ServeUntilSignalled(httplib::SSLServer& server, const ListenAddress& address, const ServeFiles& files);

// A JSON answer with the given status.
void ReplyJson(httplib::Response& res, int status, const std::string& body);

}  // namespace sim
