#pragma once

#include <string>
#include <vector>

#include "util/err.hpp"

namespace core::ports {

// Messages to and questions for the person at the console. Callers ignore the results of
// the write operations.
class Interactive {
 public:
  virtual ~Interactive() = default;

  virtual util::Result<bool> AskForConfirmation(const std::string& message) = 0;
  virtual util::Result<std::string> AskForInput(const std::string& message) = 0;
  virtual util::Result<std::string> AskForSecret(const std::string& message) = 0;
  virtual util::Result<std::string> AskForSelection(const std::string& message,
                                                    const std::vector<std::string>& options) = 0;
  virtual util::Status SayGoodbye() = 0;
  virtual util::Status SayHello() = 0;
  virtual util::Status WriteError(const std::string& message) = 0;
  virtual util::Status WriteMessage(const std::string& message) = 0;
  virtual util::Status WriteText(const std::string& text) = 0;
};

}  // namespace core::ports
