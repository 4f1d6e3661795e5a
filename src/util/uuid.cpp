#include "util/uuid.hpp"

#include <uuid/uuid.h>

#include "util/text.hpp"

namespace util {

Result<Uuid> Uuid::Parse(std::string_view text) {
  Uuid uuid;
  // The range form checks length, hyphen positions and digits without needing a terminator.
  if (uuid_parse_range(text.data(), text.data() + text.size(), uuid.bytes_.data()) != 0) {
    return Fail("invalid UUID text " + Quote(text));
  }
  return uuid;
}

std::string Uuid::String() const {
  char out[37];
  uuid_unparse_lower(bytes_.data(), out);
  return out;
}

}  // namespace util
