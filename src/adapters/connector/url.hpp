#pragma once

#include <string>
#include <string_view>

namespace adapters::connector {

// An absolute URL (one with a scheme) unchanged; otherwise the path joined to the base with
// exactly the "/" it needs.
std::string JoinUrl(std::string_view base, std::string_view url);
// The URL without query, fragment and user information: query values and user names with
// passwords must never reach a log line.
std::string UrlForLog(std::string_view url);

}  // namespace adapters::connector
