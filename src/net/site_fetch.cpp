#include "net/site_fetch.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "net/handle.hpp"
#include "net/http_session.hpp"
#include "net/session_caches.hpp"

namespace net {
namespace {

struct Transfer {
  PageRead Read;
  SitePage Page{};
  long Status = 0;       // of the header block being read
  bool Stopped = false;  // on purpose, once what was wanted was in
};

bool IsFollowed(long status) { return status < 200 || (status >= 300 && status < 400); }

// Tracks the status of each header block, so that a headers-only fetch can stop as soon as
// the headers of a response that curl will not follow are in.
std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  const std::string_view line(data, length);
  if (line.starts_with("HTTP/")) {
    const std::size_t space = line.find(' ');
    transfer->Status = space == std::string_view::npos ? 0 : std::strtol(line.data() + space + 1, nullptr, 10);
  } else if ((line == "\r\n" || line == "\n") && !IsFollowed(transfer->Status)) {
    transfer->Stopped = true;
    return 0;  // stops the transfer
  }
  return length;
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  if (transfer->Read.HeadersOnly) {
    // Reached only by the body of a redirect that curl does not follow (no Location).
    transfer->Stopped = true;
    return 0;
  }
  std::string& body = transfer->Page.Body;
  const std::size_t length = size * count;
  const std::size_t room = transfer->Read.BodyBytes - std::min(transfer->Read.BodyBytes, body.size());
  body.append(data, std::min(length, room));
  return length;
}

}  // namespace

util::Result<SitePage> FetchSitePage(const std::string& url, std::chrono::milliseconds limit, PageRead read) {
  // Declared first: the handle, on its caches, must go before it.
  const std::shared_ptr<HttpSession> session = HttpSession::Current();
  const Owned<CURL, curl_easy_cleanup> handle(curl_easy_init());
  if (!handle) return util::Fail("failed to create HTTP client");
  CURL* curl = handle.get();
  Transfer transfer{.Read = read};
  char error_text[CURL_ERROR_SIZE] = {};

  session->Caches().PrepareSiteGet(curl, url, limit);
  if (read.HeadersOnly) {
    curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  }
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);

  const CURLcode code = curl_easy_perform(curl);
  if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && transfer.Stopped)) {
    if (code == CURLE_SSL_CACERT_BADFILE && !session->Caches().TrustFailure().empty()) {
      return util::Fail(session->Caches().TrustFailure());
    }
    return util::Fail(error_text[0] != '\0' ? error_text : curl_easy_strerror(code));
  }
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &transfer.Page.Status);
  char* last_url = nullptr;
  curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &last_url);
  if (last_url != nullptr) transfer.Page.FinalUrl = last_url;
  return std::move(transfer.Page);
}

}  // namespace net
