#pragma once

// Building blocks of the port fakes: each operation records its arguments and hands out
// scripted results; every fake also writes the operations it served into a journal, which
// several fakes may share to show the order of calls across ports.

#include <deque>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "util/err.hpp"

namespace fakes {

// Entries such as "Vendor.GetPEM", in call order.
using Journal = std::shared_ptr<std::vector<std::string>>;
inline Journal NewJournal() { return std::make_shared<std::vector<std::string>>(); }

// The argument record of an operation that takes none.
struct NoArgs {
  bool operator==(const NoArgs&) const = default;
};

template <class R>
struct IsResult : std::false_type {};
template <class T>
struct IsResult<util::Result<T>> : std::bool_constant<!std::is_void_v<T>> {};

// What an operation returns until a test scripts it: success for operations without a value,
// a recognisable failure for operations that must produce one, the empty value otherwise.
template <class R>
R Unscripted(const std::string& name) {
  if constexpr (IsResult<R>::value) {
    return util::Fail("fake " + name + ": not scripted");
  } else {
    return R{};
  }
}

template <class Args, class R>
class Operation {
 public:
  explicit Operation(std::string name) : fallback(Unscripted<R>(name)), name_(std::move(name)) {}

  // Arguments of every call, in order.
  std::vector<Args> calls{};
  // Results for the next calls, one each, in order.
  std::deque<R> queued{};
  // The result of every call once `queued` is used up.
  R fallback;

  R Call(std::vector<std::string>& journal, Args args) {
    journal.push_back(name_);
    calls.push_back(std::move(args));
    if (queued.empty()) return fallback;
    R next = std::move(queued.front());
    queued.pop_front();
    return next;
  }

 private:
  std::string name_;
};

}  // namespace fakes
