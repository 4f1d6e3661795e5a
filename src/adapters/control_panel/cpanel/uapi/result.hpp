#pragma once

#include <optional>
#include <string_view>

#include "util/err.hpp"

namespace adapters::control_panel::cpanel::uapi {

// A decoded reply envelope of cPanel's user API.
class Result {
 public:
  virtual ~Result() = default;

  virtual std::optional<util::Err> Error() const = 0;
  virtual bool Success() const = 0;
  // Fills the envelope from the JSON text of a whole reply, so that a transport can fill an
  // envelope it only knows through this interface.
  virtual util::Status DecodeJson(std::string_view text) = 0;
};

}  // namespace adapters::control_panel::cpanel::uapi
