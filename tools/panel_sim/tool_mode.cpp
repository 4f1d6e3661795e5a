/*
 * Runs a single panel call given as command-line words and prints the answer as one line of JSON.
 * The words are turned into a Call, Dispatch runs it against the account in the state directory,
 * and the envelope for the chosen version wraps the reply. Usage errors end with status 2 and an
 * account that cannot be opened with 1.
 */
#include <cstdlib>
#include <iostream>

#include "panel_sim/envelope.hpp"
#include "panel_sim/modes.hpp"
#include "util/form_encoding.hpp"

namespace panel_sim {
namespace {

// The state directory of the tool modes: PANEL_SIM_STATE, else ~/.panel-sim.
std::string StateDir() {
  // An empty PANEL_SIM_STATE counts as unset, so the home directory is used then.
  if (const char* dir = std::getenv("PANEL_SIM_STATE"); dir != nullptr && *dir != '\0') return dir;
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.panel-sim";
}

}  // namespace

int RunTool(int version, const std::vector<std::string>& args) {
  Call call{.Version = version};
  std::vector<std::string> words;
  for (const auto& arg : args) {
    if (arg == "--output=json") continue;
    if (arg.starts_with("--")) {
      std::cerr << "panel-sim: unsupported option " << arg << " (only --output=json)\n";
      return 2;
    }
    words.push_back(arg);
  }
  if (words.size() < 2) {
    std::cerr << "usage: " << (version == 2 ? "cpapi2" : "uapi") << " --output=json Module function [name=value ...]\n";
    return 2;
  }
  call.Module = words[0];
  call.Function = words[1];
  // Values are decoded as the real tool does: "+" is a space and %XX a byte.
  for (std::size_t i = 2; i < words.size(); ++i) {
    // The first "=" splits, so a=b=c gives the name a and the value b=c.
    const auto eq = words[i].find('=');
    if (eq == std::string::npos) {
      std::cerr << "panel-sim: argument is not name=value: " << words[i] << "\n";
      return 2;
    }
    call.Args.emplace_back(words[i].substr(0, eq), util::FormDecode(words[i].substr(eq + 1)));
  }
  auto account = Account::Open(StateDir());
  if (!account) {
    std::cerr << "panel-sim: " << account.error().text() << "\n";
    return 1;
  }
  // The status is 0 whatever the reply holds; how the call went is told by the envelope.
  const Reply reply = Dispatch(Context{.account = *account, .Via = "cli"}, call);
  std::cout << (version == 2 ? Cpapi2Envelope(call, reply) : UapiEnvelope(call, reply)).dump() << "\n";
  return 0;
}

}  // namespace panel_sim
