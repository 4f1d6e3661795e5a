#pragma once

#include <array>
#include <string>
#include <string_view>

#include "util/err.hpp"

namespace util {

// A UUID; the default value is the nil UUID (all zero).
class Uuid {
 public:
  Uuid() = default;

  // Only the canonical 36-character 8-4-4-4-12 form, hexadecimal digits in either case.
  static Result<Uuid> Parse(std::string_view text);

  // Canonical form with lower-case digits.
  std::string String() const;

  friend bool operator==(const Uuid&, const Uuid&) = default;

 private:
  std::array<unsigned char, 16> bytes_{};
};

}  // namespace util
