#pragma once

#include <string>

#include "core/models/result_codes.hpp"
#include "util/err.hpp"

namespace core::models {

// A failure with a stable code (result_codes.hpp) for whoever reads the agent's output. Its text is the
// message alone; the entry point finds it anywhere in an error chain.
struct Error {
  std::string Message{};
  std::string Code{};
};

// An error value carrying the record; its text is the message.
inline util::Err NewError(const std::string& message, const std::string& code) {
  return util::Err::WithPayload(Error{message, code}, message);
}

}  // namespace core::models
