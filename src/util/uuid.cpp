/*
 * Converts a UUID between its 36-character text and sixteen bytes, with IsHyphenAt fixing the same
 * layout for both directions.
 */
#include "util/uuid.hpp"

#include "util/text.hpp"

namespace util {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Offsets of the hyphens in the 36-character form.
constexpr bool IsHyphenAt(std::size_t pos) { return pos == 8 || pos == 13 || pos == 18 || pos == 23; }

}  // namespace

Result<Uuid> Uuid::Parse(std::string_view text) {
  Uuid uuid;
  const auto invalid = [&] { return Fail("invalid UUID text " + Quote(text)); };
  if (text.size() != 36) return invalid();
  std::size_t nibble = 0;
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    if (IsHyphenAt(pos)) {
      if (text[pos] != '-') return invalid();
      continue;
    }
    const int value = HexDigitValue(text[pos]);
    if (value < 0) return invalid();
    // Two digits fill a byte, the high one first: "3f" makes 0x30, then 0x3F. Of 36 characters
    // four are hyphens, so 32 digits keep the index below 16.
    auto& byte = uuid.bytes_[nibble / 2];
    byte = static_cast<unsigned char>(nibble % 2 == 0 ? value << 4 : byte | value);
    ++nibble;
  }
  return uuid;
}

std::string Uuid::String() const {
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < bytes_.size(); ++i) {
    // The length so far is the next character's offset.
    if (IsHyphenAt(out.size())) out += '-';
    out += kHexDigits[bytes_[i] >> 4];
    out += kHexDigits[bytes_[i] & 0x0F];
  }
  return out;
}

}  // namespace util
