#include "util/instant.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <optional>
#include <utility>

#include "util/text.hpp"

namespace util {
namespace {

// Proleptic Gregorian calendar conversions, valid far beyond the years that matter here.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
  std::int64_t Year;
  unsigned Month;
  unsigned Day;
};

Civil CivilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

bool IsLeap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned DaysInMonth(std::int64_t y, unsigned m) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Reads exactly `width` decimal digits at `pos`.
bool ReadDigits(std::string_view text, std::size_t pos, std::size_t width, int& out) {
  if (pos + width > text.size()) return false;
  out = 0;
  for (std::size_t i = pos; i < pos + width; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    out = out * 10 + (text[i] - '0');
  }
  return true;
}

bool ExpectChar(std::string_view text, std::size_t pos, char a, char b = '\0') {
  return pos < text.size() && (text[pos] == a || (b != '\0' && text[pos] == b));
}

// A formatted time, put together in place: every log line carries one.
class TimeText {
 public:
  void Put(char c) { *end_++ = c; }
  void Put(std::string_view text) { end_ = std::copy(text.begin(), text.end(), end_); }
  // `value` in decimal, zero-padded to at least `width` digits.
  void Padded(unsigned value, unsigned width) {
    char digits[10];
    unsigned count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (count < width) digits[count++] = '0';
    while (count > 0) *end_++ = digits[--count];
  }
  std::string Str() const { return std::string(buffer_, static_cast<std::size_t>(end_ - buffer_)); }

 private:
  // The longest: a 20-character year, then "-MM-DDTHH:MM:SS.nnnnnnnnn+HH:MM".
  char buffer_[64];
  char* end_ = buffer_;
};

}  // namespace

Instant Instant::FromUnix(std::int64_t unix_seconds, std::int32_t nanos, std::int32_t offset_seconds) {
  Instant instant;
  instant.seconds_ = unix_seconds;
  instant.nanos_ = nanos;
  instant.offset_ = offset_seconds;
  return instant;
}

Instant Instant::FromUnixLocal(std::int64_t unix_seconds) {
  const auto t = static_cast<std::time_t>(unix_seconds);
  std::tm local{};
  const long offset = localtime_r(&t, &local) != nullptr ? local.tm_gmtoff : 0;
  return FromUnix(unix_seconds, 0, static_cast<std::int32_t>(offset));
}

Instant Instant::NowLocal() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto secs = std::chrono::floor<std::chrono::seconds>(now);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(now - secs).count();
  // Every log line asks, many times a second; a second's offset from UTC never changes.
  thread_local std::optional<std::pair<std::int64_t, Instant>> last;
  if (!last || last->first != secs.count()) last.emplace(secs.count(), FromUnixLocal(secs.count()));
  Instant instant = last->second;
  instant.nanos_ = static_cast<std::int32_t>(nanos);
  return instant;
}

Result<Instant> Instant::Parse(std::string_view text) {
  const auto bad = [&] { return Fail("cannot parse " + Quote(text) + " as an RFC 3339 time"); };
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!ReadDigits(text, 0, 4, year) || !ExpectChar(text, 4, '-') || !ReadDigits(text, 5, 2, month) ||
      !ExpectChar(text, 7, '-') || !ReadDigits(text, 8, 2, day) || !ExpectChar(text, 10, 'T', 't') ||
      !ReadDigits(text, 11, 2, hour) || !ExpectChar(text, 13, ':') || !ReadDigits(text, 14, 2, minute) ||
      !ExpectChar(text, 16, ':') || !ReadDigits(text, 17, 2, second)) {
    return bad();
  }
  if (month < 1 || month > 12 || day < 1 || static_cast<unsigned>(day) > DaysInMonth(year, month) || hour > 23 ||
      minute > 59 || second > 59) {
    return bad();
  }
  std::size_t pos = 19;
  std::int32_t nanos = 0;
  if (ExpectChar(text, pos, '.')) {
    ++pos;
    int digits = 0;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
      if (++digits > 9) return bad();
      nanos = nanos * 10 + (text[pos] - '0');
      ++pos;
    }
    if (digits == 0) return bad();
    for (int i = digits; i < 9; ++i) nanos *= 10;
  }
  std::int32_t offset = 0;
  if (ExpectChar(text, pos, 'Z', 'z')) {
    ++pos;
  } else if (ExpectChar(text, pos, '+', '-')) {
    const int sign = text[pos] == '-' ? -1 : 1;
    int oh = 0, om = 0;
    if (!ReadDigits(text, pos + 1, 2, oh) || !ExpectChar(text, pos + 3, ':') || !ReadDigits(text, pos + 4, 2, om) ||
        oh > 23 || om > 59) {
      return bad();
    }
    offset = sign * (oh * 3600 + om * 60);
    pos += 6;
  } else {
    return bad();
  }
  if (pos != text.size()) return bad();

  const std::int64_t local = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
  return FromUnix(local - offset, nanos, offset);
}

std::string Instant::Format() const { return FormatWith(true); }
std::string Instant::FormatSeconds() const { return FormatWith(false); }

std::string Instant::FormatWith(bool fraction) const {
  const std::int64_t local = seconds_ + offset_;
  const std::int64_t days = FloorDiv(local, 86400);
  const std::int64_t of_day = local - days * 86400;
  const Civil civil = CivilFromDays(days);
  TimeText out;
  if (civil.Year >= 0 && civil.Year <= 9999) {
    out.Padded(static_cast<unsigned>(civil.Year), 4);
  } else {
    out.Put(fmt::format("{:04}", civil.Year));
  }
  out.Put('-');
  out.Padded(civil.Month, 2);
  out.Put('-');
  out.Padded(civil.Day, 2);
  out.Put('T');
  out.Padded(static_cast<unsigned>(of_day / 3600), 2);
  out.Put(':');
  out.Padded(static_cast<unsigned>(of_day / 60 % 60), 2);
  out.Put(':');
  out.Padded(static_cast<unsigned>(of_day % 60), 2);
  if (fraction && nanos_ != 0) {
    unsigned digits = 9;
    unsigned nanos = static_cast<unsigned>(nanos_);
    while (nanos % 10 == 0) {
      nanos /= 10;
      --digits;
    }
    out.Put('.');
    out.Padded(nanos, digits);
  }
  if (offset_ == 0) {
    out.Put('Z');
  } else {
    const unsigned abs = static_cast<unsigned>(offset_ < 0 ? -offset_ : offset_);
    out.Put(offset_ < 0 ? '-' : '+');
    out.Padded(abs / 3600, 2);
    out.Put(':');
    out.Padded(abs / 60 % 60, 2);
  }
  return out.Str();
}

}  // namespace util
