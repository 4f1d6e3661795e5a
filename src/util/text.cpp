/*
 * Helpers for comparing, trimming, splitting, quoting and shortening text, and for formatting
 * sizes and durations. Strings are handled as bytes, and DecodeUtf8 decides whether some of them
 * form a valid sequence; Unicode trimming and escaping both rest on it. Quote, AppendQuoted and
 * ForTerminal share AppendEscaped, which copies the plain runs that PlainAsciiEnd finds and
 * decodes only what stops them. No state is kept between calls.
 */
#include "util/text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace util {
namespace {

bool IsUnicodeSpace(char32_t r) {
  switch (r) {
    case U'\t':
    case U'\n':
    case U'\v':
    case U'\f':
    case U'\r':
    case U' ':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000: return true;
    // The range ends before U+200B, the zero width space, which Unicode does not count as white
    // space.
    default: return r >= 0x2000 && r <= 0x200A;
  }
}

}  // namespace

std::string ToLower(std::string_view text) {
  std::string out(text);
  // The parameter is unsigned because std::tolower is undefined for the negative values a plain
  // char may have from 0x80 up.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string LowerHex(std::span<const unsigned char> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * bytes.size());
  for (const unsigned char byte : bytes) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0x0F];
  }
  return hex;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  // The sizes are compared first, which keeps std::equal from reading past the end of `b`.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

std::string TrimSpace(std::string_view text) {
  const auto is_space = [](unsigned char c) { return std::isspace(c) != 0; };
  auto begin = std::find_if_not(text.begin(), text.end(), is_space);
  // The backward search stops at `begin`, so all-blank text gives an empty string and not a range
  // that runs backwards.
  auto end = std::find_if_not(text.rbegin(), std::string_view::reverse_iterator(begin), is_space).base();
  return std::string(begin, end);
}

std::string_view UnicodeSpaceTrimmed(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  char32_t rune = 0;
  while (begin < end) {
    const std::size_t len = DecodeUtf8(text, begin, rune);
    if (len == 0 || !IsUnicodeSpace(rune)) break;
    begin += len;
  }
  while (end > begin) {
    // Steps back to the lead byte of the last sequence. The decoded length must then reach exactly
    // to `end`: in "a" followed by a stray 0x80, `start` falls on the "a", whose length 1 is not
    // 2, and trimming stops.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    if (DecodeUtf8(text, start, rune) != end - start || !IsUnicodeSpace(rune)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::string TrimUnicodeSpace(std::string_view text) { return std::string(UnicodeSpaceTrimmed(text)); }

// Empty parts are kept: "a,,b" gives "a", "" and "b", and empty text gives one empty part.
std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t pos; (pos = text.find(separator, start)) != std::string_view::npos; start = pos + 1) {
    parts.emplace_back(text.substr(start, pos - start));
  }
  parts.emplace_back(text.substr(start));
  return parts;
}

// `pos` must lie inside `text`, as the lead byte is read without a check. `rune` may have been
// written even when the result is 0, so it counts only with a length.
std::size_t DecodeUtf8(std::string_view text, std::size_t pos, char32_t& rune) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  const std::size_t len = lead < 0x80           ? 1
                          : (lead >> 5) == 0x6  ? 2
                          : (lead >> 4) == 0xE  ? 3
                          : (lead >> 3) == 0x1E ? 4
                                                : 0;
  if (len == 0 || pos + len > text.size()) return 0;
  // The mask leaves the lead byte's payload bits. For 0xC3 0xA9 the length is 2, 0xC3 & 0x1F is 3,
  // and 3 << 6 | 0x29 makes 0xE9.
  rune = len == 1 ? lead : lead & (0x7F >> len);
  for (std::size_t i = 1; i < len; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) return 0;
    rune = (rune << 6) | (byte(pos + i) & 0x3F);
  }
  static constexpr char32_t kMinForLength[] = {0, 0, 0x80, 0x800, 0x10000};
  // Refuses overlong forms, surrogates and values beyond Unicode: 0xC0 0xAF would decode to 0x2F,
  // below the 0x80 that two bytes must reach.
  if (rune < kMinForLength[len] || rune > 0x10FFFF || (rune >= 0xD800 && rune <= 0xDFFF)) return 0;
  return len;
}

std::string Clip(std::string_view text, std::size_t limit) { return Clip(text, limit, text.size()); }

std::string Clip(std::string_view text, std::size_t limit, std::size_t whole_size) {
  if (text.size() <= limit) return std::string(text);
  // `cut` is the first byte dropped. Three steps back are enough for a four-byte sequence, so a
  // run of stray continuation bytes cannot eat up the text. With limit 2, the 4 bytes of "aéb"
  // become "a... (4 bytes)".
  std::size_t cut = limit;
  // Back off continuation bytes so that the cut falls between two sequences.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80 && limit - cut < 3) --cut;
  return fmt::format("{}... ({} bytes)", text.substr(0, cut), whole_size);
}

namespace {

// Must accept the same bytes as the block loops in PlainAsciiEnd, or the result would depend on
// where a block ends.
bool IsPlainAscii(unsigned char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; }

}  // namespace

std::size_t PlainAsciiEnd(std::string_view text, std::size_t pos) {
  // Replies and log lines are long runs of plain text, so they are read sixteen bytes a step
  // where the processor can, then eight.
#if defined(__SSE2__)
  // As signed bytes, the control characters and every byte from 0x80 up are below a space.
  const __m128i space = _mm_set1_epi8(0x20);
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i del = _mm_set1_epi8(0x7F);
  // Only whole blocks are loaded, so nothing past the end is read; the loops below take the rest.
  while (pos + sizeof(__m128i) <= text.size()) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + pos));
    const __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmplt_epi8(bytes, space), _mm_cmpeq_epi8(bytes, quote)),
                                       _mm_or_si128(_mm_cmpeq_epi8(bytes, backslash), _mm_cmpeq_epi8(bytes, del)));
    // Bit i of the mask stands for byte i, so the trailing zeros count the plain bytes before the
    // first stop: 0b1000 gives pos + 3.
    if (const int mask = _mm_movemask_epi8(stops); mask != 0) {
      return pos + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask)));
    }
    pos += sizeof(__m128i);
  }
#endif
  // Each term flags a byte of one kind; its lowest flag is exact, so the lowest of all is the
  // first stop.
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighs = 0x8080808080808080;
  const auto zero_bytes = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  // countr_zero finds the first byte of the text only where that byte is the lowest of the word.
  if constexpr (std::endian::native == std::endian::little) {
    while (pos + sizeof(std::uint64_t) <= text.size()) {
      std::uint64_t word = 0;
      std::memcpy(&word, text.data() + pos, sizeof word);
      // XOR with a repeated character turns bytes equal to it into zero, which zero_bytes then
      // flags. A borrow can raise a false flag only above a true one.
      const std::uint64_t stops = (word & kHighs) | ((word - kOnes * 0x20) & ~word & kHighs) |
                                  zero_bytes(word ^ (kOnes * '"')) | zero_bytes(word ^ (kOnes * '\\')) |
                                  zero_bytes(word ^ (kOnes * 0x7F));
      // A flag is the top bit of its byte: a stop in byte 2 sets bit 23, and 23 / 8 is 2.
      if (stops != 0) return pos + static_cast<std::size_t>(std::countr_zero(stops)) / 8;
      pos += sizeof word;
    }
  }
  while (pos < text.size() && IsPlainAscii(static_cast<unsigned char>(text[pos]))) ++pos;
  return pos;
}

std::string Quote(std::string_view text) {
  std::string out;
  AppendQuoted(out, text);
  return out;
}

namespace {

// Everything that could move the cursor, end the line or start a terminal sequence becomes an
// escape: C0 and C1 controls, DEL, the Unicode line and paragraph separators, bytes that are
// no UTF-8. With `quote_marks`, quotation marks and backslashes too.
void AppendEscaped(std::string& out, std::string_view text, bool quote_marks) {
  for (std::size_t pos = 0; pos < text.size();) {
    // Printable ASCII other than the two quoting characters goes out as it is, a run at a time.
    const std::size_t run = pos;
    pos = PlainAsciiEnd(text, pos);
    out.append(text.substr(run, pos - run));
    if (pos == text.size()) break;
    if (text[pos] == '"' || text[pos] == '\\') {
      if (quote_marks) out += '\\';
      out += text[pos++];
      continue;
    }
    char32_t rune = 0;
    const std::size_t len = DecodeUtf8(text, pos, rune);
    if (len == 0) {
      // Only one byte is escaped before decoding resumes, so a valid sequence right after a bad
      // byte is still read whole.
      out += fmt::format("\\x{:02x}", static_cast<unsigned char>(text[pos]));
      ++pos;
      continue;
    }
    switch (rune) {
      case U'\a': out += "\\a"; break;
      case U'\b': out += "\\b"; break;
      case U'\f': out += "\\f"; break;
      case U'\n': out += "\\n"; break;
      case U'\r': out += "\\r"; break;
      case U'\t': out += "\\t"; break;
      case U'\v': out += "\\v"; break;
      default:
        if (rune < 0x20 || rune == 0x7F) {
          out += fmt::format("\\x{:02x}", static_cast<unsigned>(rune));
        } else if ((rune >= 0x80 && rune < 0xA0) || rune == 0x2028 || rune == 0x2029) {
          out += fmt::format("\\u{:04x}", static_cast<unsigned>(rune));
        } else {
          out.append(text.substr(pos, len));
        }
    }
    pos += len;
  }
}

}  // namespace

void AppendQuoted(std::string& out, std::string_view text) {
  // Room for the text and its two quotation marks; escapes may still make the string grow.
  out.reserve(out.size() + text.size() + 2);
  out += '"';
  // Replies shown in log lines are JSON, full of quotes.
  AppendEscaped(out, text, true);
  out += '"';
}

std::string ForTerminal(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendEscaped(out, text, false);
  return out;
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string FormatSeconds(std::chrono::milliseconds duration) {
  // The g format drops trailing zeros and keeps six significant digits: 1500 ms gives "1.5 s",
  // 1234567 ms "1234.57 s".
  return fmt::format("{:g} s", static_cast<double>(duration.count()) / 1000.0);
}

std::string FormatSize(std::size_t size) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  // Zero counts as whole and gives "0 MiB"; one and a half mebibytes give "1572864 bytes".
  return size % kMiB == 0 ? fmt::format("{} MiB", size / kMiB) : fmt::format("{} bytes", size);
}

}  // namespace util
