#include "util/redirect_probe.hpp"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <string_view>

#include "util/http_session.hpp"

namespace util {
namespace {

struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

// Tracks the status of each header block, so that the exchange can stop as soon as the
// headers of a response that curl will not follow are in; its body is never read.
struct ProbeState {
  long Status = 0;
  bool FinalResponse = false;
};

bool IsFollowed(long status) { return status < 200 || (status >= 300 && status < 400); }

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* state = static_cast<ProbeState*>(user);
  const std::size_t length = size * count;
  const std::string_view line(data, length);
  if (line.starts_with("HTTP/")) {
    const std::size_t space = line.find(' ');
    state->Status = space == std::string_view::npos ? 0 : std::strtol(line.data() + space + 1, nullptr, 10);
  } else if ((line == "\r\n" || line == "\n") && !IsFollowed(state->Status)) {
    state->FinalResponse = true;
    return 0;  // stops the transfer
  }
  return length;
}

// Reached only by the body of a redirect that curl does not follow (no Location).
std::size_t OnBody(char* /*data*/, std::size_t /*size*/, std::size_t /*count*/, void* user) {
  static_cast<ProbeState*>(user)->FinalResponse = true;
  return 0;
}

}  // namespace

Result<bool> NeedRedirect(const std::string& domain, std::chrono::milliseconds limit) {
  // Declared first: the handle, on its caches, must go before it.
  const std::shared_ptr<HttpSession> session = HttpSession::Current();
  std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
  if (!handle) return Fail("failed to create HTTP client");
  CURL* curl = handle.get();
  ProbeState state;
  char error_text[CURL_ERROR_SIZE] = {};
  const std::string url = "http://" + domain;

  session->PrepareSiteGet(curl, url, limit);
  // A proxy's CONNECT answer is no response of the site.
  curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &state);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &state);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);

  const CURLcode code = curl_easy_perform(curl);
  if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && state.FinalResponse)) {
    const bool untrusted = code == CURLE_SSL_CACERT_BADFILE && !session->TrustFailure().empty();
    const std::string detail = untrusted               ? session->TrustFailure()
                               : error_text[0] != '\0' ? error_text
                                                       : curl_easy_strerror(code);
    return Fail("Get \"" + url + "\": " + detail);
  }
  char* last_url = nullptr;
  curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &last_url);
  return !(last_url != nullptr && std::string_view(last_url).starts_with("https://"));
}

}  // namespace util
