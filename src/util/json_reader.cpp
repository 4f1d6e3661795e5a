#include "util/json_reader.hpp"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "util/json_cursor.hpp"
#include "util/text.hpp"

namespace util::json {
namespace {

void AppendUtf8(std::string& out, char32_t rune) {
  if (rune < 0x80) {
    out += static_cast<char>(rune);
  } else if (rune < 0x800) {
    out += static_cast<char>(0xC0 | rune >> 6);
    out += static_cast<char>(0x80 | (rune & 0x3F));
  } else if (rune < 0x10000) {
    out += static_cast<char>(0xE0 | rune >> 12);
    out += static_cast<char>(0x80 | (rune >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (rune & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | rune >> 18);
    out += static_cast<char>(0x80 | (rune >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (rune >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (rune & 0x3F));
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Recursive descent; the recursion is bounded by kMaxDepth.
template <class J>
class Reader : private Cursor {
 public:
  explicit Reader(std::string_view text) : Cursor(text) {}

  Result<J> Document() {
    if (text_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
    J value;
    if (!Value(value, 0)) return Fail(error_);
    SkipSpace();
    // The library's parser takes a NUL byte for the end of the text, as in a C string.
    if (pos_ < text_.size() && text_[pos_] == '\0') pos_ = text_.size();
    if (pos_ != text_.size()) return Fail(Message("unexpected text after the value"));
    return value;
  }

 private:
  bool Value(J& out, int depth) {
    SkipSpace();
    if (pos_ >= text_.size()) return Refuse("unexpected end of text");
    switch (text_[pos_]) {
      case '{': return Object(out, depth + 1);
      case '[': return Array(out, depth + 1);
      case '"': {
        std::string text;
        if (!String(text)) return false;
        out = std::move(text);
        return true;
      }
      case 't': return Literal("true", out, J(true));
      case 'f': return Literal("false", out, J(false));
      case 'n': return Literal("null", out, J(nullptr));
      default: return Number(out);
    }
  }

  bool Object(J& out, int depth) {
    if (depth > kMaxDepth) return TooDeep();
    ++pos_;
    out = J::object();
    if (SkipSpace(); Next('}')) return true;
    for (;;) {
      SkipSpace();
      if (pos_ >= text_.size() || text_[pos_] != '"') return Refuse("expected a member name");
      std::string name;
      if (!String(name)) return false;
      if (SkipSpace(); !Next(':')) return Refuse("expected ':' after a member name");
      J value;
      if (!Value(value, depth)) return false;
      // A later duplicate replaces the earlier value where the earlier one stands.
      out[std::move(name)] = std::move(value);
      if (SkipSpace(); Next(',')) continue;
      if (Next('}')) return true;
      return Refuse("expected ',' or '}' in an object");
    }
  }

  bool Array(J& out, int depth) {
    if (depth > kMaxDepth) return TooDeep();
    ++pos_;
    out = J::array();
    if (SkipSpace(); Next(']')) return true;
    for (;;) {
      J value;
      if (!Value(value, depth)) return false;
      out.push_back(std::move(value));
      if (SkipSpace(); Next(',')) continue;
      if (Next(']')) return true;
      return Refuse("expected ',' or ']' in an array");
    }
  }

  bool String(std::string& out) {
    ++pos_;
    for (;;) {
      // Plain ASCII goes over a run at a time.
      const std::size_t run = pos_;
      while (pos_ < text_.size()) {
        const auto c = static_cast<unsigned char>(text_[pos_]);
        if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80) break;
        ++pos_;
      }
      out.append(text_.substr(run, pos_ - run));
      if (pos_ >= text_.size()) return Refuse("unterminated string");
      const auto c = static_cast<unsigned char>(text_[pos_]);
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c < 0x20) return Refuse("control character in a string");
      if (c == '\\') {
        if (!Escape(out)) return false;
        continue;
      }
      char32_t rune = 0;
      const std::size_t length = DecodeUtf8(text_, pos_, rune);
      if (length == 0) return Refuse("invalid UTF-8 in a string");
      out.append(text_.substr(pos_, length));
      pos_ += length;
    }
  }

  bool Escape(std::string& out) {
    if (++pos_ >= text_.size()) return Refuse("unterminated string");
    switch (text_[pos_++]) {
      case '"': out += '"'; return true;
      case '\\': out += '\\'; return true;
      case '/': out += '/'; return true;
      case 'b': out += '\b'; return true;
      case 'f': out += '\f'; return true;
      case 'n': out += '\n'; return true;
      case 'r': out += '\r'; return true;
      case 't': out += '\t'; return true;
      case 'u': break;
      default: return Refuse("invalid escape in a string");
    }
    char32_t unit = 0;
    if (!CodeUnit(unit)) return false;
    if (unit >= 0xDC00 && unit <= 0xDFFF) return Refuse("low surrogate without a high one");
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      char32_t low = 0;
      if (text_.substr(pos_, 2) != "\\u") return Refuse("high surrogate without a low one");
      pos_ += 2;
      if (!CodeUnit(low)) return false;
      if (low < 0xDC00 || low > 0xDFFF) return Refuse("high surrogate without a low one");
      unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
    AppendUtf8(out, unit);
    return true;
  }

  // The four hex digits of a \u escape.
  bool CodeUnit(char32_t& unit) {
    if (text_.size() - pos_ < 4) return Refuse("incomplete \\u escape");
    unit = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = HexDigit(text_[pos_++]);
      if (digit < 0) return Refuse("invalid \\u escape");
      unit = unit << 4 | static_cast<char32_t>(digit);
    }
    return true;
  }

  // Integers that fit are kept exactly, unsigned when not negative; any other number is a
  // double, and one too large for a double is refused.
  bool Number(J& out) {
    const std::size_t begin = pos_;
    const bool negative = text_[pos_] == '-';
    bool integral = false;
    if (!Cursor::Number(integral)) return Refuse("invalid value");
    const std::string_view token = text_.substr(begin, pos_ - begin);
    if (integral) {
      std::uint64_t magnitude = 0;
      bool fits = true;
      for (const char c : token.substr(negative ? 1 : 0)) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (magnitude > (UINT64_MAX - digit) / 10) {
          fits = false;
          break;
        }
        magnitude = magnitude * 10 + digit;
      }
      if (fits && !negative) {
        out = magnitude;
        return true;
      }
      if (fits && magnitude <= static_cast<std::uint64_t>(INT64_MAX) + 1) {
        out = magnitude == 0 ? std::int64_t{0} : static_cast<std::int64_t>(0 - magnitude);
        return true;
      }
    }
    const double value = std::strtod(std::string(token).c_str(), nullptr);
    if (!std::isfinite(value)) return Refuse("number out of range");
    out = value;
    return true;
  }

  bool Literal(std::string_view word, J& out, J value) {
    if (!Word(word)) return Refuse("invalid value");
    out = std::move(value);
    return true;
  }

  std::string Message(std::string_view what) const { return fmt::format("json: {} at offset {}", what, pos_); }

  bool Refuse(std::string_view what) {
    error_ = Message(what);
    return false;
  }

  bool TooDeep() {
    error_ = fmt::format("json: nested deeper than {} levels", kMaxDepth);
    return false;
  }

  std::string error_;
};

}  // namespace

template <class J>
Result<J> ReadText(std::string_view text) {
  return Reader<J>(text).Document();
}

template Result<Json> ReadText<Json>(std::string_view text);
template Result<OrderedJson> ReadText<OrderedJson>(std::string_view text);

}  // namespace util::json
