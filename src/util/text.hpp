#pragma once

#include <chrono>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/limits.hpp"

namespace util {

std::string ToLower(std::string_view text);
// Bytes as lower-case hexadecimal, two digits each.
std::string LowerHex(std::span<const unsigned char> bytes);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
// Removes leading and trailing ASCII white space.
std::string TrimSpace(std::string_view text);
// Removes leading and trailing white space of any kind Unicode knows.
std::string TrimUnicodeSpace(std::string_view text);
// The same, as a view into `text`.
std::string_view UnicodeSpaceTrimmed(std::string_view text);
std::vector<std::string> Split(std::string_view text, char separator);
// Double-quoted with backslash escapes for quotes, backslashes, control characters and
// bytes that are not UTF-8; printable UTF-8 stays as it is.
std::string Quote(std::string_view text);
// The same, added to the end of `out`.
void AppendQuoted(std::string& out, std::string_view text);
// Outside text for one line of a terminal or a log: escaped as Quote escapes it (without the
// quotation marks), so that it stays on its line and cannot drive the terminal.
std::string ForTerminal(std::string_view text);
// How much of a reply body a log line or error text shows.
inline constexpr std::size_t kBodyShownLimit = limits::kShownBytes;
// `text` when it fits in `limit` bytes; otherwise its first `limit` bytes (a UTF-8 sequence is
// not split) followed by "... (N bytes)" with the whole size.
std::string Clip(std::string_view text, std::size_t limit = kBodyShownLimit);
// The same for a text that stands for another of `whole_size` bytes (its masked copy, or as much
// of that copy as is shown), whose size the marker names.
std::string Clip(std::string_view text, std::size_t limit, std::size_t whole_size);
// A duration for a failure text: "120 s", "0.3 s".
std::string FormatSeconds(std::chrono::milliseconds duration);
// A size for a failure text: "4 MiB" when whole mebibytes, else "65536 bytes".
std::string FormatSize(std::size_t size);
// The value of a hexadecimal digit of either case, or -1.
int HexDigitValue(char c);
// The end of the run from `pos` of printable ASCII other than '"' and '\\': the bytes that
// JSON strings and quoted log text carry as they are.
std::size_t PlainAsciiEnd(std::string_view text, std::size_t pos);
// Decodes one UTF-8 sequence at `pos`: its length, or 0 when it is not well formed.
std::size_t DecodeUtf8(std::string_view text, std::size_t pos, char32_t& rune);

}  // namespace util
