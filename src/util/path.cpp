/*
 * Works on the path's text alone, without asking the file system; JoinPath passes each result
 * through CleanPath.
 */
#include "util/path.hpp"

#include <vector>

#include "util/text.hpp"

namespace util {

std::string CleanPath(std::string_view path) {
  const bool rooted = path.starts_with('/');
  std::vector<std::string> kept;
  for (std::string& element : Split(path, '/')) {
    if (element.empty() || element == ".") continue;
    if (element == "..") {
      // A kept ".." is no name to cancel, so "../.." keeps both and "a/../../b" becomes "../b".
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
      } else if (!rooted) {
        kept.push_back(std::move(element));
      }
      continue;
    }
    kept.push_back(std::move(element));
  }
  std::string cleaned = rooted ? "/" : "";
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) cleaned += '/';
    cleaned += kept[i];
  }
  return cleaned.empty() ? "." : cleaned;
}

std::string JoinPath(std::string_view base, std::string_view relative) {
  if (base.empty()) return CleanPath(relative);
  if (relative.empty()) return CleanPath(base);
  // A leading slash in `relative` does not replace `base`: "/srv" and "/etc" give "/srv/etc".
  return CleanPath(std::string(base) + "/" + std::string(relative));
}

}  // namespace util
