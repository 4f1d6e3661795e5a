#pragma once

#include <map>
#include <string>
#include <vector>

namespace testing_support {

struct AgentRun {
  int ExitCode = -1;
  std::string Stdout{};
  std::string Stderr{};
  // The signal that ended the agent, 0 when it exited.
  int Signal = 0;
};

struct AgentEnv {
  std::string WorkDir{};
  // Replaces the whole environment; PATH is added when missing.
  std::map<std::string, std::string> Vars{};
  // Empty: the build's own executable. A command that may remove its executable gets a copy.
  std::string Executable{};
};

// Runs the built executable with no terminal: standard input is an empty pipe.
AgentRun RunAgent(const std::vector<std::string>& args, const AgentEnv& env);

// Runs it on a fresh pseudo-terminal, which serves as standard input, output and error;
// everything it writes comes back in Stdout.
AgentRun RunAgentOnTerminal(const std::vector<std::string>& args, const AgentEnv& env);

}  // namespace testing_support
