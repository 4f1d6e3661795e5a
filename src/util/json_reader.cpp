#include "util/json_reader.hpp"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <span>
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

// Recursive descent; the recursion is bounded by kMaxDepth. Where the output is null, the text
// is only checked: nothing is built.
template <class J>
class Reader : private Cursor {
 public:
  Reader(std::string_view text, std::span<const std::string_view> unbuilt) : Cursor(text), unbuilt_(unbuilt) {}

  Result<J> Document() {
    SkipByteOrderMark();
    J value;
    if (!Value(&value, 0, !unbuilt_.empty())) return Fail(error_);
    if (!AtEndOfText()) return Fail(Message("unexpected text after the value"));
    return value;
  }

  Result<ElementsRead> Elements(const std::function<void(J&&)>& take) {
    SkipByteOrderMark();
    if (SkipSpace(); !Next('[')) {
      pos_ = 0;
      auto whole = Document();
      if (!whole) return std::unexpected(whole.error());
      return ElementsRead{false, std::move(*whole)};
    }
    if (!Items(1, true, take)) return Fail(error_);
    if (!AtEndOfText()) return Fail(Message("unexpected text after the value"));
    return ElementsRead{true, {}};
  }

  Result<J> Piece(std::size_t offset, int depth) {
    base_ = offset;
    J value;
    if (!Value(&value, depth, false)) return Fail(error_);
    if (pos_ != text_.size()) return Fail(Message("unexpected text after the value"));
    return value;
  }

 private:
  void SkipByteOrderMark() {
    if (text_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
  }

  bool AtEndOfText() {
    SkipSpace();
    // The library's parser takes a NUL byte for the end of the text, as in a C string.
    if (pos_ < text_.size() && text_[pos_] == '\0') pos_ = text_.size();
    return pos_ == text_.size();
  }

  // `depth` counts the arrays and objects around the value; `on_path` tells whether the member
  // names that lead to it are the first ones of `unbuilt_`.
  bool Value(J* out, int depth, bool on_path) {
    SkipSpace();
    if (pos_ >= text_.size()) return Refuse("unexpected end of text");
    switch (text_[pos_]) {
      case '{': return Object(out, depth + 1, on_path);
      case '[': return Array(out, depth + 1);
      case '"': {
        std::string text;
        if (!String(out != nullptr ? &text : nullptr)) return false;
        if (out != nullptr) *out = std::move(text);
        return true;
      }
      case 't': return Literal("true", out, J(true));
      case 'f': return Literal("false", out, J(false));
      case 'n': return Literal("null", out, J(nullptr));
      default: return Number(out);
    }
  }

  bool Object(J* out, int depth, bool on_path) {
    if (depth > kMaxDepth) return TooDeep();
    ++pos_;
    if (out != nullptr) *out = J::object();
    if (SkipSpace(); Next('}')) return true;
    const auto step = static_cast<std::size_t>(depth - 1);
    for (;;) {
      SkipSpace();
      if (pos_ >= text_.size() || text_[pos_] != '"') return Refuse("expected a member name");
      // A document only checked needs a name only to follow the path to what is not built.
      std::string name;
      if (!String(out != nullptr || on_path ? &name : nullptr)) return false;
      if (SkipSpace(); !Next(':')) return Refuse("expected ':' after a member name");
      const bool named = on_path && step < unbuilt_.size() && EqualsIgnoreCase(name, unbuilt_[step]);
      const bool unbuilt = named && step + 1 == unbuilt_.size();
      J value;
      if (!Value(out != nullptr && !unbuilt ? &value : nullptr, depth, named && !unbuilt)) return false;
      // A later duplicate replaces the earlier value where the earlier one stands.
      if (out != nullptr) (*out)[std::move(name)] = std::move(value);
      if (SkipSpace(); Next(',')) continue;
      if (Next('}')) return true;
      return Refuse("expected ',' or '}' in an object");
    }
  }

  bool Array(J* out, int depth) {
    if (depth > kMaxDepth) return TooDeep();
    ++pos_;
    if (out == nullptr) return Items(depth, false, [](J&&) {});
    *out = J::array();
    return Items(depth, true, [out](J&& value) { out->push_back(std::move(value)); });
  }

  // The elements of an array whose '[' was just read, each handed to `each`: built where
  // `build`, else only checked and handed over as null.
  template <class Each>
  bool Items(int depth, bool build, const Each& each) {
    if (SkipSpace(); Next(']')) return true;
    for (;;) {
      J value;
      if (!Value(build ? &value : nullptr, depth, false)) return false;
      each(std::move(value));
      if (SkipSpace(); Next(',')) continue;
      if (Next(']')) return true;
      return Refuse("expected ',' or ']' in an array");
    }
  }

  bool String(std::string* out) {
    ++pos_;
    for (;;) {
      // Plain ASCII goes over a run at a time.
      const std::size_t run = pos_;
      pos_ = PlainAsciiEnd(text_, pos_);
      if (out != nullptr) out->append(text_.substr(run, pos_ - run));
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
      if (out != nullptr) out->append(text_.substr(pos_, length));
      pos_ += length;
    }
  }

  bool Escape(std::string* out) {
    if (++pos_ >= text_.size()) return Refuse("unterminated string");
    char32_t unit = 0;
    switch (text_[pos_++]) {
      case '"': unit = '"'; break;
      case '\\': unit = '\\'; break;
      case '/': unit = '/'; break;
      case 'b': unit = '\b'; break;
      case 'f': unit = '\f'; break;
      case 'n': unit = '\n'; break;
      case 'r': unit = '\r'; break;
      case 't': unit = '\t'; break;
      case 'u':
        if (!CodePoint(unit)) return false;
        break;
      default: return Refuse("invalid escape in a string");
    }
    if (out != nullptr) AppendUtf8(*out, unit);
    return true;
  }

  // The code point of a \u escape, or of the two that make a surrogate pair.
  bool CodePoint(char32_t& unit) {
    if (!CodeUnit(unit)) return false;
    if (unit >= 0xDC00 && unit <= 0xDFFF) return Refuse("low surrogate without a high one");
    if (unit < 0xD800 || unit > 0xDBFF) return true;
    char32_t low = 0;
    if (text_.substr(pos_, 2) != "\\u") return Refuse("high surrogate without a low one");
    pos_ += 2;
    if (!CodeUnit(low)) return false;
    if (low < 0xDC00 || low > 0xDFFF) return Refuse("high surrogate without a low one");
    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    return true;
  }

  // The four hex digits of a \u escape.
  bool CodeUnit(char32_t& unit) {
    if (text_.size() - pos_ < 4) return Refuse("incomplete \\u escape");
    unit = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = HexDigitValue(text_[pos_++]);
      if (digit < 0) return Refuse("invalid \\u escape");
      unit = unit << 4 | static_cast<char32_t>(digit);
    }
    return true;
  }

  // Integers that fit are kept exactly, unsigned when not negative; any other number is a
  // double, and one too large for a double is refused, built or not.
  bool Number(J* out) {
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
        if (out != nullptr) *out = magnitude;
        return true;
      }
      if (fits && magnitude <= static_cast<std::uint64_t>(INT64_MAX) + 1) {
        if (out != nullptr) *out = magnitude == 0 ? std::int64_t{0} : static_cast<std::int64_t>(0 - magnitude);
        return true;
      }
    }
    const double value = std::strtod(std::string(token).c_str(), nullptr);
    if (!std::isfinite(value)) return Refuse("number out of range");
    if (out != nullptr) *out = value;
    return true;
  }

  bool Literal(std::string_view word, J* out, J value) {
    if (!Word(word)) return Refuse("invalid value");
    if (out != nullptr) *out = std::move(value);
    return true;
  }

  std::string Message(std::string_view what) const { return fmt::format("json: {} at offset {}", what, base_ + pos_); }

  bool Refuse(std::string_view what) {
    error_ = Message(what);
    return false;
  }

  bool TooDeep() {
    error_ = fmt::format("json: nested deeper than {} levels", kMaxDepth);
    return false;
  }

  std::span<const std::string_view> unbuilt_;
  // Where text_ starts in the whole text, for the offsets in messages.
  std::size_t base_ = 0;
  std::string error_;
};

}  // namespace

template <class J>
Result<J> ReadText(std::string_view text) {
  return Reader<J>(text, {}).Document();
}

template Result<Json> ReadText<Json>(std::string_view text);
template Result<OrderedJson> ReadText<OrderedJson>(std::string_view text);

Result<Json> ReadTextWithout(std::string_view text, std::span<const std::string_view> path) {
  return Reader<Json>(text, path).Document();
}

Result<Json> ReadPiece(std::string_view piece, std::size_t offset, int depth) {
  return Reader<Json>(piece, {}).Piece(offset, depth);
}

Result<ElementsRead> ReadElements(std::string_view text, const std::function<void(Json&&)>& take) {
  return Reader<Json>(text, {}).Elements(take);
}

}  // namespace util::json
