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

// Binds `server`, writes the bound "host:port" to `ready_file` (when not empty) so that a test
// can wait for it, and serves until SIGTERM or SIGINT arrives.
util::Status ServeUntilSignalled(httplib::Server& server, const ListenAddress& address, const std::string& ready_file);

// A JSON answer with the given status.
void ReplyJson(httplib::Response& res, int status, const std::string& body);

}  // namespace sim
