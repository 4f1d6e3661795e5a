#pragma once

// One call of the user API as cPanel receives it, and what a transport hands back: the
// shared vocabulary of `calls`, the transports and their callers.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "util/err.hpp"

namespace adapters::control_panel::cpanel::uapi {

// Names the cPanel interface of a call; transports refuse every other value.
using UAPIVersion = int;
inline constexpr UAPIVersion kCPAPI2 = 2;
inline constexpr UAPIVersion kUAPI = 3;

// Interface version, module, function and name=value arguments in sending order.
struct Call {
  UAPIVersion Version = kUAPI;
  std::string Module{};
  std::string Function{};
  std::vector<std::string> Params{};

  bool Is(std::string_view module, std::string_view function) const { return Module == module && Function == function; }
};

// A call whose reply's payload decodes into `Reply`, through the `Decode(const Json&, Reply&)`
// declared beside it.
template <class Reply>
struct Request : Call {};

// Receives the raw payload of a reply; an empty function means the payload is not wanted.
using PayloadSink = std::function<util::Status(const std::string& raw)>;

}  // namespace adapters::control_panel::cpanel::uapi
