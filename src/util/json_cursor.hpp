#pragma once

// A position in JSON text and the steps over it that util's one-pass readers share: the reader
// that builds documents, the masker that copies text, and the member finder and depth count
// of util/json. All derive from it; the Skip steps are for text already known to be JSON and
// only guard against running past its end.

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

  // Over a string whose opening quote is at the position.
  void SkipString() {
    const std::size_t inner = pos_ + 1;
    for (std::size_t from = inner; from < text_.size();) {
      const std::size_t quote = text_.find('"', from);
      if (quote == std::string_view::npos) break;
      // A quote ends the string unless an odd run of backslashes escapes it.
      std::size_t backslashes = 0;
      while (quote - backslashes > inner && text_[quote - backslashes - 1] == '\\') ++backslashes;
      if (backslashes % 2 == 0) {
        pos_ = quote + 1;
        return;
      }
      from = quote + 1;
    }
    pos_ = text_.size();
  }

  // Over one value that starts at the position.
  void SkipValue() {
    if (pos_ >= text_.size()) return;
    if (text_[pos_] == '"') return SkipString();
    if (text_[pos_] != '{' && text_[pos_] != '[') {
      while (pos_ < text_.size() && std::string_view(",}] \t\r\n").find(text_[pos_]) == std::string_view::npos) ++pos_;
      return;
    }
    WalkBrackets([](int depth) { return depth > 0; });
  }

  // Over the text, strings skipped whole: `step(depth)` sees the depth of the brackets after
  // each one that opens or closes, and ends the walk by returning false.
  template <class Step>
  void WalkBrackets(const Step& step) {
    int depth = 0;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '"') {
        SkipString();
        continue;
      }
      ++pos_;
      if (c == '{' || c == '[') {
        if (!step(++depth)) return;
      } else if ((c == '}' || c == ']') && depth > 0) {
        if (!step(--depth)) return;
      }
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace util::json
