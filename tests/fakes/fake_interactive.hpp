/*
 * Replaces the console with scripted answers and recorded texts, so that dialogue can be tested
 * without a terminal. Each override passes its text to the matching Operation, which notes the
 * call in the journal and supplies the result. Nothing is printed or read.
 */
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/ports/interactive.hpp"
#include "fakes/operation.hpp"

namespace fakes {

// A recording console: the write operations keep every text they were given and succeed;
// the questions fail with "fake Interactive.<Op>: not scripted" until a test scripts answers.
class FakeInteractive : public core::ports::Interactive {
 public:
  // Holds operation names without their texts, so it shows how errors and messages interleave,
  // while the texts are kept in each operation's calls.
  Journal journal = NewJournal();

  // A scripted false is a successful answer of no; an error means the question itself failed.
  Operation<std::string, util::Result<bool>> ask_for_confirmation{"Interactive.AskForConfirmation"};
  Operation<std::string, util::Result<std::string>> ask_for_input{"Interactive.AskForInput"};
  // Records the prompt, not the secret; the secret appears only in the scripted result.
  Operation<std::string, util::Result<std::string>> ask_for_secret{"Interactive.AskForSecret"};
  // Arguments: message, options.
  Operation<std::pair<std::string, std::vector<std::string>>, util::Result<std::string>> ask_for_selection{
      "Interactive.AskForSelection"};
  Operation<NoArgs, util::Status> say_goodbye{"Interactive.SayGoodbye"};
  Operation<NoArgs, util::Status> say_hello{"Interactive.SayHello"};
  // Kept apart from write_message, so a test can require that no errors were written whatever else
  // was shown.
  Operation<std::string, util::Status> write_error{"Interactive.WriteError"};
  Operation<std::string, util::Status> write_message{"Interactive.WriteMessage"};
  Operation<std::string, util::Status> write_text{"Interactive.WriteText"};

  util::Result<bool> AskForConfirmation(const std::string& message) override {
    return ask_for_confirmation.Call(*journal, message);
  }
  util::Result<std::string> AskForInput(const std::string& message) override {
    return ask_for_input.Call(*journal, message);
  }
  util::Result<std::string> AskForSecret(const std::string& message) override {
    return ask_for_secret.Call(*journal, message);
  }
  util::Result<std::string> AskForSelection(const std::string& message,
                                            const std::vector<std::string>& options) override {
    // The options are stored along with the message, so tests can check exactly which choices were
    // offered. The scripted answer is not checked against them.
    return ask_for_selection.Call(*journal, {message, options});
  }
  util::Status SayGoodbye() override { return say_goodbye.Call(*journal, {}); }
  util::Status SayHello() override { return say_hello.Call(*journal, {}); }
  util::Status WriteError(const std::string& message) override { return write_error.Call(*journal, message); }
  util::Status WriteMessage(const std::string& message) override { return write_message.Call(*journal, message); }
  util::Status WriteText(const std::string& text) override { return write_text.Call(*journal, text); }
};

}  // namespace fakes
