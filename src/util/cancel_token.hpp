#pragma once

#include <memory>

#include "util/err.hpp"

namespace util {

// A cancellation token. Copies share one state, so whoever holds a copy can end the work
// of every other holder. A default-constructed token never fires.
class CancelToken {
 public:
  CancelToken() = default;

  // A token that fires once Cancel is called on it or on any of its copies.
  static Result<CancelToken> WithCancel();

  // Safe to call from any thread, and more than once.
  void Cancel() const;
  bool Cancelled() const;
  // A descriptor that becomes readable once the token fires, for poll(); -1 when it never fires.
  int Fd() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace util
