#pragma once

#include <unistd.h>

#include <cstdio>

#include "core/ports/interactive.hpp"

namespace adapters::interactive {

// The console for a person at a terminal: messages on standard output, questions answered
// on the terminal.
class CLIInteractive : public core::ports::Interactive {
 public:
  explicit CLIInteractive(int in_fd = STDIN_FILENO, std::FILE* out = stdout) : in_fd_(in_fd), out_(out) {}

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
  util::Result<std::string> Ask(const std::string& prompt, bool hidden);

  int in_fd_;
  std::FILE* out_;
};

}  // namespace adapters::interactive
