#include "net/site_fetch.hpp"

#include <curl/curl.h>

#include <memory>

#include "net/handle.hpp"
#include "net/http_session.hpp"
#include "util/limits.hpp"

namespace net {
namespace {

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* body = static_cast<std::string*>(user);
  const std::size_t length = size * count;
  // The rest of a long page is read and dropped: only its start is looked at.
  const std::size_t room = util::limits::kDoctorPageBytes - std::min(util::limits::kDoctorPageBytes, body->size());
  body->append(data, std::min(length, room));
  return length;
}

}  // namespace

util::Result<SmallReply> FetchSmall(const std::string& url, std::chrono::milliseconds limit) {
  // Declared first: the handle, on its caches, must go before it.
  const std::shared_ptr<net::HttpSession> session = net::HttpSession::Current();
  const Owned<CURL, curl_easy_cleanup> handle(curl_easy_init());
  if (!handle) return util::Fail("failed to create HTTP client");
  CURL* curl = handle.get();
  SmallReply reply;
  char error_text[CURL_ERROR_SIZE] = {};
  session->PrepareSiteGet(curl, url, limit);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.Body);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
  if (const CURLcode code = curl_easy_perform(curl); code != CURLE_OK) {
    if (code == CURLE_SSL_CACERT_BADFILE && !session->TrustFailure().empty()) {
      return util::Fail(session->TrustFailure());
    }
    return util::Fail(error_text[0] != '\0' ? error_text : curl_easy_strerror(code));
  }
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.Status);
  return reply;
}

}  // namespace net
