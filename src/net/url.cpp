/*
 * Joins, resolves, shortens and classifies URLs. Origins and relative references go through curl's
 * URL parser, while joining and log output work on the raw text and so also accept strings the
 * parser would reject. IsLoopback() compares lower-case names, which is how OriginOf() delivers
 * them.
 */
#include "net/url.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <cctype>

#include "net/handle.hpp"
#include "util/text.hpp"

namespace net {
namespace {

using ParsedUrl = net::Owned<CURLU, curl_url_cleanup>;

// Gives nullopt when the URL lacks the part; curl allocates the text, so it is copied and then
// released with curl_free().
std::optional<std::string> Part(CURLU* url, CURLUPart which, unsigned int flags = 0) {
  char* raw = nullptr;
  if (curl_url_get(url, which, &raw, flags) != CURLUE_OK) return std::nullopt;
  const net::Owned<char, curl_free> owned(raw);
  return std::string(raw);
}

// On a handle that holds a URL already, a relative `text` is resolved against it.
bool SetUrl(CURLU* url, std::string_view text) {
  return curl_url_set(url, CURLUPART_URL, std::string(text).c_str(), 0) == CURLUE_OK;
}

ParsedUrl Parse(std::string_view text) {
  ParsedUrl parsed(curl_url());
  if (!parsed || !SetUrl(parsed.get(), text)) return nullptr;
  return parsed;
}

// Only letters, digits, '+', '-' and '.' may stand before the first colon, so "a/b:c" has no
// scheme.
bool HasScheme(std::string_view url) {
  const std::size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  if (!std::isalpha(static_cast<unsigned char>(url[0]))) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    const unsigned char c = static_cast<unsigned char>(url[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

}  // namespace

std::string JoinUrl(std::string_view base, std::string_view url) {
  if (HasScheme(url)) return std::string(url);
  std::string joined(base);
  if (url.empty() || url.front() != '/') joined += '/';
  joined += url;
  return joined;
}

std::string UrlForLog(std::string_view url) {
  url = url.substr(0, url.find_first_of("?#"));
  if (!HasScheme(url)) return std::string(url);
  const std::size_t authority = url.find("//");
  if (authority == std::string_view::npos) return std::string(url);
  const std::size_t host_end = url.find('/', authority + 2);
  // Searching back from the end of the authority leaves an '@' in the path alone.
  const std::size_t at = url.rfind('@', host_end);
  if (at == std::string_view::npos || at < authority) return std::string(url);
  return std::string(url.substr(0, authority + 2)) + std::string(url.substr(at + 1));
}

std::optional<Origin> OriginOf(std::string_view url) {
  const ParsedUrl parsed = Parse(url);
  if (!parsed) return std::nullopt;
  auto scheme = Part(parsed.get(), CURLUPART_SCHEME);
  auto host = Part(parsed.get(), CURLUPART_HOST);
  auto port = Part(parsed.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!scheme || !host || host->empty() || !port) return std::nullopt;
  return Origin{util::ToLower(*scheme), util::ToLower(*host), *port};
}

std::optional<std::string> ResolveUrl(std::string_view base, std::string_view reference) {
  const ParsedUrl parsed = Parse(base);
  if (!parsed || !SetUrl(parsed.get(), reference)) return std::nullopt;
  return Part(parsed.get(), CURLUPART_URL);
}

bool IsLoopback(const Origin& origin) {
  std::string_view host = origin.Host;
  // IPv6 hosts come in brackets, which inet_pton() does not accept.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (host.ends_with('.')) host.remove_suffix(1);
  if (host == "localhost" || host.ends_with(".localhost")) return true;
  const std::string text(host);
  in_addr v4{};
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, text.c_str(), &v6) != 1) return false;
  return IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
}

}  // namespace net
