#pragma once

#include <any>
#include <expected>
#include <memory>
#include <string>
#include <utility>

namespace util {

// An error value: a text, an optional wrapped cause that stays reachable, and an optional
// typed payload that callers further up can search the chain for.
class Err {
 public:
  static Err Make(std::string text) { return Err(std::move(text)); }

  // `text` already contains the cause's text where the caller wanted it shown.
  static Err Wrap(std::string text, Err cause) {
    Err err(std::move(text));
    err.cause_ = std::make_shared<const Err>(std::move(cause));
    return err;
  }

  template <class P>
  static Err WithPayload(P payload, std::string text) {
    Err err(std::move(text));
    err.payload_ = std::make_shared<const std::any>(std::move(payload));
    return err;
  }

  const std::string& text() const { return text_; }
  const Err* cause() const { return cause_.get(); }

  // Searches this error and then every error it wraps, outermost first.
  template <class P>
  const P* Find() const {
    for (const Err* err = this; err != nullptr; err = err->cause()) {
      if (err->payload_) {
        if (const P* found = std::any_cast<P>(err->payload_.get())) return found;
      }
    }
    return nullptr;
  }

 private:
  explicit Err(std::string text) : text_(std::move(text)) {}

  std::string text_;
  std::shared_ptr<const Err> cause_;
  std::shared_ptr<const std::any> payload_;
};

template <class T>
using Result = std::expected<T, Err>;
using Status = std::expected<void, Err>;

inline std::unexpected<Err> Fail(std::string text) { return std::unexpected(Err::Make(std::move(text))); }

// Wraps a cause: the new text is the prefix followed by the cause's text, and the cause stays
// reachable through cause() and Find().
inline std::unexpected<Err> FailWrap(const std::string& prefix, Err cause) {
  std::string text = prefix + cause.text();
  return std::unexpected(Err::Wrap(std::move(text), std::move(cause)));
}

}  // namespace util
