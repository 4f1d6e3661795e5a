#pragma once

#include <chrono>
#include <string>

#include "util/err.hpp"
#include "util/limits.hpp"

namespace net {

// Whether a plain-HTTP request for the domain fails to end on an HTTPS address: one GET of
// "http://<domain>" that follows up to 10 redirects, verifies HTTPS against the system roots
// and uses the environment's proxies. The final response's status and body are not looked at.
// `limit` bounds the whole exchange.
util::Result<bool> NeedRedirect(const std::string& domain,
                                std::chrono::milliseconds limit = util::limits::kRedirectProbe);

}  // namespace net
