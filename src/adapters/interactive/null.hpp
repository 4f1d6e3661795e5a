#pragma once

#include <cstdio>

#include "core/ports/interactive.hpp"

namespace adapters::interactive {

// The console for runs without a terminal: messages in plain form, every question refused.
class Null : public core::ports::Interactive {
 public:
  explicit Null(std::FILE* out = stdout) : out_(out) {}

  util::Result<bool> AskForConfirmation(const std::string& message) override;
  util::Result<std::string> AskForInput(const std::string& message) override;
  util::Result<std::string> AskForSecret(const std::string& message) override;
  util::Result<std::string> AskForSelection(const std::string& message,
                                            const std::vector<std::string>& options) override;
  util::Status SayGoodbye() override;
  util::Status SayHello() override;
  util::Status WriteError(const std::string& message) override;
  util::Status WriteMessage(const std::string& message) override;
  util::Status WriteText(const std::string& text) override;

 private:
  std::FILE* out_;
};

}  // namespace adapters::interactive
