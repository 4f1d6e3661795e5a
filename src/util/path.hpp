#pragma once

#include <string>
#include <string_view>

namespace util {

// The shortest slash-separated path naming the same place: empty and "." elements go,
// ".." removes the element before it (and stays at the root of an absolute path). An empty
// result is ".".
std::string CleanPath(std::string_view path);

// `base` and `relative` joined with a slash, then cleaned; an empty part is left out.
std::string JoinPath(std::string_view base, std::string_view relative);

}  // namespace util
