#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "util/err.hpp"

namespace util {

// A point in time that remembers the zone offset it was given in, so that it prints
// back the way it arrived. Comparison looks at the point in time only.
class Instant {
 public:
  // The unset instant: 0001-01-01T00:00:00Z, earlier than every other.
  Instant() = default;

  static Instant FromUnix(std::int64_t unix_seconds, std::int32_t nanos = 0, std::int32_t offset_seconds = 0);
  // Whole seconds since the epoch, shown in the host's local zone.
  static Instant FromUnixLocal(std::int64_t unix_seconds);
  static Instant NowLocal();
  // RFC 3339 with any offset and an optional fraction of up to nine digits.
  static Result<Instant> Parse(std::string_view text);

  bool IsZero() const { return seconds_ == kYearOneSeconds && nanos_ == 0; }
  std::int64_t UnixSeconds() const { return seconds_; }
  std::int32_t Nanos() const { return nanos_; }
  std::int32_t OffsetSeconds() const { return offset_; }

  // RFC 3339 in the instant's own offset ("Z" for zero), fraction only when non-zero,
  // trailing zeros removed.
  std::string Format() const;
  // The same without any fraction.
  std::string FormatSeconds() const;

  friend bool operator==(const Instant& a, const Instant& b) {
    return a.seconds_ == b.seconds_ && a.nanos_ == b.nanos_;
  }
  friend std::strong_ordering operator<=>(const Instant& a, const Instant& b) {
    if (auto c = a.seconds_ <=> b.seconds_; c != 0) return c;
    return a.nanos_ <=> b.nanos_;
  }

 private:
  static constexpr std::int64_t kYearOneSeconds = -62135596800;

  std::string FormatWith(bool fraction) const;

  std::int64_t seconds_ = kYearOneSeconds;
  std::int32_t nanos_ = 0;
  std::int32_t offset_ = 0;
};

}  // namespace util
