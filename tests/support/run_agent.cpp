#include "support/run_agent.hpp"

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "util/subprocess.hpp"

namespace testing_support {
namespace {

std::vector<std::string> EnvList(const AgentEnv& env) {
  std::map<std::string, std::string> vars = env.Vars;
  vars.emplace("PATH", "/usr/local/bin:/usr/bin:/bin");
  std::vector<std::string> list;
  for (const auto& [name, value] : vars) list.push_back(name + "=" + value);
  return list;
}

}  // namespace

AgentRun RunAgent(const std::vector<std::string>& args, const AgentEnv& env) {
  std::vector<std::string> argv = {"env", "-i", "-C", env.WorkDir};
  for (const std::string& var : EnvList(env)) argv.push_back(var);
  argv.push_back(env.Executable.empty() ? KEELCERT_AGENT_BIN : env.Executable);
  argv.insert(argv.end(), args.begin(), args.end());
  auto result = util::RunProcess(argv);
  if (!result) return AgentRun{.Stderr = result.error().text()};
  return AgentRun{result->ExitCode, result->Stdout, result->Stderr, result->Signal};
}

AgentRun RunAgentOnTerminal(const std::vector<std::string>& args, const AgentEnv& env) {
  std::vector<std::string> argv = {env.Executable.empty() ? KEELCERT_AGENT_BIN : env.Executable};
  argv.insert(argv.end(), args.begin(), args.end());
  const std::vector<std::string> vars = EnvList(env);

  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) return AgentRun{.Stderr = "forkpty failed"};
  if (pid == 0) {
    if (::chdir(env.WorkDir.c_str()) != 0) ::_exit(126);
    std::vector<char*> c_args;
    for (const std::string& a : argv) c_args.push_back(const_cast<char*>(a.c_str()));
    c_args.push_back(nullptr);
    std::vector<char*> c_env;
    for (const std::string& v : vars) c_env.push_back(const_cast<char*>(v.c_str()));
    c_env.push_back(nullptr);
    ::execve(c_args[0], c_args.data(), c_env.data());
    ::_exit(127);
  }
  AgentRun run;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n > 0) {
      run.Stdout.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the child has closed its side
    }
  }
  ::close(master);
  // The terminal turns every line break into CR LF.
  for (std::size_t pos; (pos = run.Stdout.find("\r\n")) != std::string::npos;) run.Stdout.erase(pos, 1);
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace testing_support
