#pragma once

// A position in JSON text and the steps over it that util's one-pass readers share: the reader
// that builds documents and the masker that copies text. Both derive from it.

#include <cstddef>
#include <string_view>

namespace util::json {

class Cursor {
 protected:
  explicit Cursor(std::string_view text) : text_(text) {}

  bool Next(char c) {
    if (pos_ >= text_.size() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }

  void SkipSpace() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r')) {
      ++pos_;
    }
  }

  bool Digits() {
    const std::size_t begin = pos_;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
    return pos_ > begin;
  }

  bool Word(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  // Steps over a number by JSON's grammar; `integral` tells whether it had neither a fraction
  // nor an exponent.
  bool Number(bool& integral) {
    Next('-');
    if (!Next('0') && !Digits()) return false;
    integral = true;
    if (Next('.')) {
      integral = false;
      if (!Digits()) return false;
    }
    if (Next('e') || Next('E')) {
      integral = false;
      if (!Next('+')) Next('-');
      if (!Digits()) return false;
    }
    return true;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace util::json
