#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace net {

// An absolute URL (one with a scheme) unchanged; otherwise the path joined to the base with
// exactly the "/" it needs.
std::string JoinUrl(std::string_view base, std::string_view url);
// The URL without query, fragment and user information: query values and user names with
// passwords must never reach a log line.
std::string UrlForLog(std::string_view url);

// What a URL reaches: scheme and host in lower case, and the port, the scheme's default
// when the URL names none.
struct Origin {
  std::string Scheme{};
  std::string Host{};
  std::string Port{};

  bool operator==(const Origin&) const = default;
};

// Absent when `url` is not an absolute URL with a host.
std::optional<Origin> OriginOf(std::string_view url);
// `reference` (absolute, or relative as a Location header may be) resolved against the
// absolute URL `base`; absent when either cannot be read.
std::optional<std::string> ResolveUrl(std::string_view base, std::string_view reference);
// 127.0.0.0/8, ::1 (also IPv4-mapped) and localhost with its subdomains.
bool IsLoopback(const Origin& origin);

}  // namespace net
