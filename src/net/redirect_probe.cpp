/*
 * Asks for the domain over plain HTTP and reports true when the last address reached is not HTTPS;
 * a failed fetch stays an error.
 */
#include "net/redirect_probe.hpp"

#include "net/site_fetch.hpp"

namespace net {

util::Result<bool> NeedRedirect(const std::string& domain, std::chrono::milliseconds limit) {
  const std::string url = "http://" + domain;
  const auto page = FetchSitePage(url, limit, {.HeadersOnly = true});
  if (!page) return util::Fail("Get \"" + url + "\": " + page.error().text());
  return !page->FinalUrl.starts_with("https://");
}

}  // namespace net
