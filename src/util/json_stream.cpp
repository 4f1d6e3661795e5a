/*
 * Cuts JSON text that arrives in chunks into single values and hands each to ReadPiece, which does
 * the real checking; the code here follows only quotes, escapes, bracket depth and the separators
 * between values. Feed moves bytes through Step, which either adds to the value being collected or
 * acts on state_. A finished value goes to Deliver, which stores it, drops it or passes it to a
 * handler and sets the next state. Refusals stay in status_, shared by Feed and Finish. Finish is
 * called once, after the last chunk, because it moves the result out.
 */
#include "util/json_stream.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "util/json_reader.hpp"
#include "util/text.hpp"

namespace util::json {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// The buffer of one value is kept for the next unless a long one made it large.
constexpr std::size_t kKeptBuffer = 64 << 10;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Where a number or literal ends; what follows is read by the state around it.
bool EndsScalar(char c) { return IsSpace(c) || c == ',' || c == ']' || c == '}' || c == '\0'; }

}  // namespace

ObjectStream::ObjectStream(std::string list, std::vector<std::string> kept, std::size_t max_value, Handlers handlers)
    : list_(std::move(list)), kept_(std::move(kept)), max_value_(max_value), handlers_(std::move(handlers)) {}

Status ObjectStream::Refuse(std::string_view what) const {
  return Fail(fmt::format("json: {} at offset {}", what, offset_));
}

Status ObjectStream::Feed(std::string_view chunk) {
  for (std::size_t at = 0; status_ && at < chunk.size();) {
    if (const std::size_t plain = PlainRun(chunk.substr(at)); plain > 0) {
      value_.append(chunk.substr(at, plain));
      offset_ += plain;
      at += plain;
      // The whole run is appended before this check, so value_ may pass the bound by up to one
      // chunk before it is refused.
      if (value_.size() > max_value_) status_ = TooLong();
      continue;
    }
    // Step runs before the count moves on, so inside it offset_ is the position of the byte at
    // hand; value_offset_ and the messages rely on that.
    status_ = Step(chunk[at++]);
    ++offset_;
  }
  return status_;
}

std::size_t ObjectStream::PlainRun(std::string_view text) const {
  // Inside a nested value or string, bytes other than these leave its outline as it is.
  if (!collecting_ || kind_ == Kind::Scalar || escaped_) return 0;
  // No match gives npos, which min turns into the rest of the chunk. Inside a string, ab"c gives 2
  // and the quote is left to Step.
  return std::min(text.find_first_of(in_string_ ? std::string_view("\"\\") : std::string_view("\"{}[]")), text.size());
}

Status ObjectStream::TooLong() const {
  return Fail(fmt::format("json: a value longer than {} at offset {}", FormatSize(max_value_), value_offset_));
}

Result<Json> ObjectStream::Finish() {
  if (!status_) return std::unexpected(status_.error());
  // A number or literal has no closing byte of its own, so a text such as 42 is still being
  // collected when it ends. A list element cut off here is delivered too, then refused below
  // because state_ is AfterElement.
  if (collecting_ && kind_ == Kind::Scalar) {
    collecting_ = false;
    status_ = Deliver();
    if (!status_) return std::unexpected(status_.error());
  }
  if (collecting_ || PartialByteOrderMark() || (state_ != State::End && state_ != State::Ignored)) {
    status_ = Refuse("unexpected end of text");
    return std::unexpected(status_.error());
  }
  return std::move(skeleton_);
}

Status ObjectStream::Begin(Role role, char first) {
  collecting_ = true;
  role_ = role;
  kind_ = first == '{' || first == '[' ? Kind::Nested : first == '"' ? Kind::String : Kind::Scalar;
  value_.clear();
  value_offset_ = offset_;
  nesting_ = 0;
  in_string_ = false;
  escaped_ = false;
  // The first byte takes the same way as the rest: an opening quote sets in_string_, an opening
  // bracket raises nesting_ to 1.
  return Step(first);
}

ObjectStream::Collected ObjectStream::Collect(char c) {
  if (kind_ == Kind::Scalar) {
    // The ending byte is not part of the value. When it comes first, as the bracket after the
    // comma in [1,], value_ stays empty and ReadPiece refuses it.
    if (EndsScalar(c)) return Collected::EndedBefore;
    value_ += c;
    return Collected::More;
  }
  value_ += c;
  if (in_string_) {
    if (escaped_) {
      escaped_ = false;
    } else if (c == '\\') {
      escaped_ = true;
    } else if (c == '"') {
      in_string_ = false;
      if (kind_ == Kind::String) return Collected::Done;
    }
    return Collected::More;
  }
  if (c == '"') {
    in_string_ = true;
  } else if (c == '{' || c == '[') {
    // Both kinds of bracket share one count, so [} also ends a value; ReadPiece then refuses the
    // mismatch.
    ++nesting_;
  } else if ((c == '}' || c == ']') && --nesting_ == 0) {
    return Collected::Done;
  }
  return Collected::More;
}

Status ObjectStream::Step(char c) {
  if (collecting_) {
    const Collected collected = Collect(c);
    if (collected == Collected::More) {
      return value_.size() > max_value_ ? TooLong() : Status{};
    }
    collecting_ = false;
    if (auto delivered = Deliver(); !delivered) return delivered;
    // After EndedBefore the byte must still act in the state Deliver set: in {"a":1} the brace
    // first ends the 1, then closes the object.
    if (collected == Collected::Done) return {};
  }
  // offset_ equals bom_ only while every byte so far belonged to the mark, so a mark after a space
  // is not skipped.
  if (state_ == State::Start && offset_ == bom_ && bom_ < kByteOrderMark.size() && c == kByteOrderMark[bom_]) {
    ++bom_;
    return {};
  }
  if (PartialByteOrderMark()) return Refuse("invalid value");
  if (IsSpace(c) && state_ != State::Ignored) return {};
  switch (state_) {
    case State::Start:
      if (c != '{') return Begin(Role::Whole, c);
      skeleton_ = Json::object();
      state_ = State::ObjectOpen;
      return {};
    case State::ObjectOpen:
      if (c == '}') {
        state_ = State::End;
        return {};
      }
      // Only a fresh object may close at once; after a comma a name must follow, so {"a":1,} is
      // refused.
      [[fallthrough]];
    case State::NextMember:
      if (c != '"') return Refuse("expected a member name");
      return Begin(Role::Name, c);
    case State::Colon:
      if (c != ':') return Refuse("expected ':' after a member name");
      state_ = State::Value;
      return {};
    case State::Value:
      // A member named like the list but holding no array is collected as an ordinary one, and
      // Deliver keeps it.
      if (c != '[' || !EqualsIgnoreCase(member_, list_)) return Begin(Role::Member, c);
      skeleton_[member_] = Json::array();
      state_ = State::ListOpen;
      return handlers_.ListBegins(member_);
    case State::ListOpen:
      if (c == ']') {
        state_ = State::AfterMember;
        return {};
      }
      [[fallthrough]];
    case State::NextElement: return Begin(Role::Element, c);
    case State::AfterElement: return AfterValue(c, ']', State::NextElement, State::AfterMember, "an array");
    case State::AfterMember: return AfterValue(c, '}', State::NextMember, State::End, "an object");
    case State::End:
      // As the whole-text reader: a NUL byte after the value ends the text.
      if (c != '\0') return Refuse("unexpected text after the value");
      state_ = State::Ignored;
      return {};
    case State::Ignored: return {};
  }
  return {};
}

Status ObjectStream::AfterValue(char c, char close, State next, State closed, std::string_view container) {
  if (c != ',' && c != close) return Refuse(fmt::format("expected ',' or '{}' in {}", close, container));
  state_ = c == ',' ? next : closed;
  return {};
}

bool ObjectStream::PartialByteOrderMark() const { return bom_ > 0 && bom_ < kByteOrderMark.size(); }

Status ObjectStream::Deliver() {
  // Names and members stand inside the object, elements inside its list.
  const int depth = role_ == Role::Whole ? 0 : role_ == Role::Element ? 2 : 1;
  auto value = ReadPiece(value_, value_offset_, depth);
  if (value_.capacity() > kKeptBuffer) {
    value_ = std::string();
  } else {
    value_.clear();
  }
  if (!value) return std::unexpected(value.error());
  switch (role_) {
    case Role::Name:
      // Step begins a name only at a quote, so the value read is a string. Its escapes are already
      // resolved when it is compared with list_ and kept_.
      member_ = value->get<std::string>();
      state_ = State::Colon;
      return {};
    case Role::Member: {
      const auto named = [this](const std::string& name) { return EqualsIgnoreCase(member_, name); };
      if (named(list_) || std::ranges::any_of(kept_, named)) skeleton_[member_] = std::move(*value);
      state_ = State::AfterMember;
      return {};
    }
    case Role::Element: state_ = State::AfterElement; return handlers_.Element(member_, std::move(*value));
    case Role::Whole:
      skeleton_ = std::move(*value);
      state_ = State::End;
      return {};
  }
  return {};
}

}  // namespace util::json
