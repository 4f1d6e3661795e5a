#include "adapters/interactive/cli_interactive.hpp"

#include <charconv>

#include "adapters/interactive/line_reader.hpp"
#include "adapters/interactive/output.hpp"
#include "util/text.hpp"

namespace adapters::interactive {

util::Result<std::string> CLIInteractive::Ask(const std::string& prompt, bool hidden) {
  WriteOut(out_, prompt);
  return LineReader(in_fd_, out_).ReadLine(hidden);
}

util::Result<bool> CLIInteractive::AskForConfirmation(const std::string& message) {
  for (;;) {
    auto answer = Ask("? " + message + " (y/N) ", false);
    if (!answer) return std::unexpected(answer.error());
    const std::string word = util::ToLower(util::TrimSpace(*answer));
    if (word == "y" || word == "yes") return true;
    if (word.empty() || word == "n" || word == "no") return false;
    WriteOut(out_, "X Sorry, your reply was invalid: " + util::Quote(*answer) +
                       " is not a valid answer, please try again.\n");
  }
}

util::Result<std::string> CLIInteractive::AskForInput(const std::string& message) {
  return Ask("? " + message + " ", false);
}

util::Result<std::string> CLIInteractive::AskForSecret(const std::string& message) {
  return Ask("? " + message + " ", true);
}

util::Result<std::string> CLIInteractive::AskForSelection(const std::string& message,
                                                          const std::vector<std::string>& options) {
  if (options.empty()) return util::Fail("please provide options to select from");
  WriteOut(out_, "? " + util::ForTerminal(message) + "\n");
  for (std::size_t i = 0; i < options.size(); ++i) {
    WriteOut(out_, "  " + std::to_string(i + 1) + ") " + util::ForTerminal(options[i]) + "\n");
  }
  const std::string prompt = "  Choose 1-" + std::to_string(options.size()) + ": ";
  for (;;) {
    auto answer = Ask(prompt, false);
    if (!answer) return std::unexpected(answer.error());
    const std::string text = util::TrimSpace(*answer);
    std::size_t choice = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), choice);
    if (ec == std::errc() && end == text.data() + text.size() && choice >= 1 && choice <= options.size()) {
      return options[choice - 1];
    }
    WriteOut(out_, "X Sorry, your reply was invalid: enter a number from the list.\n");
  }
}

util::Status CLIInteractive::SayGoodbye() {
  WriteOut(out_, "\U0001F44B Goodbye! Have a great day!\n");
  return {};
}

util::Status CLIInteractive::SayHello() {
  WriteOut(out_, "\U0001F44B Hello! Welcome to the Interactive CLI.\n");
  return {};
}

util::Status CLIInteractive::WriteError(const std::string& message) {
  WriteOut(out_, "\u274C " + util::ForTerminal(message) + "\n");
  return {};
}

util::Status CLIInteractive::WriteMessage(const std::string& message) {
  WriteOut(out_, util::ForTerminal(message) + "\n");
  return {};
}

util::Status CLIInteractive::WriteText(const std::string& text) { return WriteMessage(text); }

}  // namespace adapters::interactive
