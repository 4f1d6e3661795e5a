#include "adapters/interactive/null.hpp"

#include "adapters/interactive/output.hpp"
#include "util/text.hpp"

namespace adapters::interactive {

util::Result<bool> Null::AskForConfirmation(const std::string&) {
  return util::Fail("interactive: AskForConfirmation not implemented");
}

util::Result<std::string> Null::AskForInput(const std::string&) {
  return util::Fail("interactive: AskForInput not implemented");
}

util::Result<std::string> Null::AskForSecret(const std::string&) {
  return util::Fail("interactive: AskForSecret not implemented");
}

util::Result<std::string> Null::AskForSelection(const std::string&, const std::vector<std::string>&) {
  return util::Fail("interactive: AskForSelection not implemented");
}

util::Status Null::SayGoodbye() { return {}; }
util::Status Null::SayHello() { return {}; }

util::Status Null::WriteError(const std::string& message) {
  WriteOut(out_, "Error: " + util::ForTerminal(message) + "\n");
  return {};
}

util::Status Null::WriteMessage(const std::string& message) {
  WriteOut(out_, util::ForTerminal(message) + "\n");
  return {};
}

util::Status Null::WriteText(const std::string& text) { return WriteMessage(text); }

}  // namespace adapters::interactive
