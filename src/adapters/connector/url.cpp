#include "adapters/connector/url.hpp"

#include <cctype>

namespace adapters::connector {
namespace {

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
  const std::size_t at = url.rfind('@', host_end);
  if (at == std::string_view::npos || at < authority) return std::string(url);
  return std::string(url.substr(0, authority + 2)) + std::string(url.substr(at + 1));
}

}  // namespace adapters::connector
