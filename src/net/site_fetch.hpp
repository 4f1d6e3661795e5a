#pragma once

#include <chrono>
#include <string>

#include "util/err.hpp"

namespace net {

struct SmallReply {
  long Status = 0;
  std::string Body{};
};

// A GET of `url` as a validating client would make it: redirects followed (at most 10,
// http and https only), HTTPS verified against the trust roots, the environment's proxies
// used. The body is cut at a few kilobytes, and `limit` bounds the whole exchange.
util::Result<SmallReply> FetchSmall(const std::string& url, std::chrono::milliseconds limit);

}  // namespace net
