/*
 * Finds, normalises and checks HTTP header fields. Characters are compared by their ASCII values,
 * so the locale does not affect tokens, key case or value checks.
 */
#include "net/headers.hpp"

#include "util/text.hpp"

namespace net {

std::optional<std::string> HeaderList::Find(std::string_view name) const {
  // With repeated fields, the first one's value is returned.
  for (const auto& [field, value] : fields_) {
    if (util::EqualsIgnoreCase(field, name)) return value;
  }
  return std::nullopt;
}

bool IsToken(std::string_view text) {
  if (text.empty()) return false;
  for (unsigned char c : text) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum && std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) == std::string_view::npos) {
      return false;
    }
  }
  return true;
}

std::string CanonicalHeaderKey(std::string_view name) {
  // A name that is not a token, such as one with a space, is returned unchanged.
  if (!IsToken(name)) return std::string(name);
  std::string out(name);
  bool upper = true;
  for (char& c : out) {
    if (upper && c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    } else if (!upper && c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
    // A letter is raised at the start and after each hyphen: "content-TYPE" becomes
    // "Content-Type".
    upper = c == '-';
  }
  return out;
}

bool IsValidHeaderValue(std::string_view value) {
  // Unsigned, so that bytes from 0x80 up pass instead of comparing as negative. CR and LF, which
  // would end the header line, are refused.
  for (unsigned char c : value) {
    if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
  }
  return true;
}

bool IsJsonContentType(std::string_view content_type) {
  const std::string media = util::ToLower(util::TrimSpace(content_type.substr(0, content_type.find(';'))));
  const std::size_t slash = media.find('/');
  if (slash == std::string::npos) return false;
  const std::string_view type = std::string_view(media).substr(0, slash);
  // "Application/Problem+JSON; charset=utf-8" passes, "image/json" does not.
  return (type == "application" || type == "text") && media.find("json", slash + 1) != std::string::npos;
}

}  // namespace net
