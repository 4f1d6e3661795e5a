#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "util/err.hpp"

namespace net {

// What a site answered last, after the redirects.
struct SitePage {
  long Status = 0;
  std::string FinalUrl{};
  std::string Body{};  // its start only
};

// How much of the last response a fetch reads.
struct PageRead {
  // Stop once the headers of the response that ends the redirects are in: its body is neither
  // read nor waited for, and a proxy's answer to CONNECT is not taken for the site's.
  bool HeadersOnly = false;
  // Otherwise, how much of the body's start is kept; the rest is read and dropped.
  std::size_t BodyBytes = 0;
};

// A GET of `url` as a validating client would make it: redirects followed (at most 10,
// http and https only), HTTPS verified against the trust roots, the environment's proxies
// used; `limit` bounds the whole exchange. The error is the transfer's own text.
util::Result<SitePage> FetchSitePage(const std::string& url, std::chrono::milliseconds limit, PageRead read);

}  // namespace net
