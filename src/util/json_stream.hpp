#pragma once

// A JSON object read while its text arrives, for answers whose list is too long to hold: the
// elements of the list member are handed over one at a time and never kept together, and the
// text is held only one value at a time. Each value is read by ReadPiece, so the text is refused
// exactly where ReadText would refuse it whole; no value may be longer than the stated bound.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "util/err.hpp"
#include "util/json.hpp"

namespace util::json {

class ObjectStream {
 public:
  struct Handlers {
    // An array member named like the list begins; `member` is its name as written. A repeated
    // member starts its list again, as a later duplicate replaces an earlier one.
    std::function<Status(const std::string& member)> ListBegins;
    std::function<Status(const std::string& member, Json&& element)> Element;
  };

  // `list` and `kept` are matched without regard to case. Members of neither are checked and
  // dropped.
  ObjectStream(std::string list, std::vector<std::string> kept, std::size_t max_value, Handlers handlers);

  // The next bytes of the text. After a refusal every later call gives the same refusal.
  Status Feed(std::string_view chunk);
  // The end of the text. The answer without its elements: the object with the kept members and
  // each streamed list as an empty array, or the whole value when the text is no object.
  Result<Json> Finish();

 private:
  enum class State {
    Start,
    ObjectOpen,
    Colon,
    Value,
    ListOpen,
    AfterElement,
    NextElement,
    AfterMember,
    NextMember,
    End,
    Ignored
  };
  enum class Role { Name, Member, Element, Whole };
  enum class Kind { Scalar, String, Nested };
  enum class Collected { More, Done, EndedBefore };

  Status Step(char c);
  Status Begin(Role role, char first);
  Collected Collect(char c);
  Status Deliver();
  // After a value in a list or object: a comma leads to the next value, `close` ends it.
  Status AfterValue(char c, char close, State next, State closed, std::string_view container);
  // The text started with some bytes of a byte order mark but not all.
  bool PartialByteOrderMark() const;
  Status Refuse(std::string_view what) const;
  Status TooLong() const;
  // How many bytes from the start of `text` go into the value being collected unread.
  std::size_t PlainRun(std::string_view text) const;

  std::string list_;
  std::vector<std::string> kept_;
  std::size_t max_value_;
  Handlers handlers_;

  State state_ = State::Start;
  std::size_t offset_ = 0;
  std::size_t bom_ = 0;
  Json skeleton_{};
  std::string member_{};
  Status status_{};

  // The value being collected.
  bool collecting_ = false;
  Role role_ = Role::Whole;
  Kind kind_ = Kind::Scalar;
  std::string value_{};
  std::size_t value_offset_ = 0;
  int nesting_ = 0;
  bool in_string_ = false;
  bool escaped_ = false;
};

}  // namespace util::json
