#include "util/base64.hpp"

#include <fmt/format.h>

#include <array>
#include <cstdint>

namespace util {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> MakeDecodeTable() {
  std::array<std::int8_t, 256> table{};
  table.fill(-1);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i)
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return table;
}

constexpr std::array<std::int8_t, 256> kDecode = MakeDecodeTable();

Err IllegalAt(std::size_t offset) { return Err::Make(fmt::format("illegal base64 data at input byte {}", offset)); }

}  // namespace

std::string Base64Encode(std::string_view data) {
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= data.size(); i += 3) {
    const std::uint32_t n = static_cast<unsigned char>(data[i]) << 16 | static_cast<unsigned char>(data[i + 1]) << 8 |
                            static_cast<unsigned char>(data[i + 2]);
    out += kAlphabet[n >> 18 & 63];
    out += kAlphabet[n >> 12 & 63];
    out += kAlphabet[n >> 6 & 63];
    out += kAlphabet[n & 63];
  }
  const std::size_t rest = data.size() - i;
  if (rest > 0) {
    std::uint32_t n = static_cast<unsigned char>(data[i]) << 16;
    if (rest == 2) n |= static_cast<unsigned char>(data[i + 1]) << 8;
    out += kAlphabet[n >> 18 & 63];
    out += kAlphabet[n >> 12 & 63];
    out += rest == 2 ? kAlphabet[n >> 6 & 63] : '=';
    out += '=';
  }
  return out;
}

Result<std::string> Base64Decode(std::string_view text) {
  // Sized for the longest result and written by index: the masker decodes every Base64-like
  // text of a reply.
  std::string out(text.size() / 4 * 3 + 2, '\0');
  std::size_t length = 0;
  std::uint32_t bits = 0;
  int count = 0;    // sextets in the current quantum
  int padding = 0;  // "=" seen so far; only more "=" or line breaks may follow one
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') continue;
    if (c == '=') {
      if (count < 2 || count + padding >= 4) return std::unexpected(IllegalAt(i));
      ++padding;
      continue;
    }
    const std::int8_t value = kDecode[static_cast<unsigned char>(c)];
    if (value < 0 || padding > 0) return std::unexpected(IllegalAt(i));
    bits = bits << 6 | static_cast<std::uint32_t>(value);
    if (++count == 4) {
      out[length++] = static_cast<char>(bits >> 16 & 0xFF);
      out[length++] = static_cast<char>(bits >> 8 & 0xFF);
      out[length++] = static_cast<char>(bits & 0xFF);
      bits = 0;
      count = 0;
    }
  }
  if (count + padding != 4 && (count != 0 || padding != 0)) return std::unexpected(IllegalAt(text.size()));
  if (count != 0) {
    // The quantum ended early: two sextets give one byte, three give two.
    bits <<= 6 * padding;
    out[length++] = static_cast<char>(bits >> 16 & 0xFF);
    if (count == 3) out[length++] = static_cast<char>(bits >> 8 & 0xFF);
  }
  out.resize(length);
  return out;
}

}  // namespace util
