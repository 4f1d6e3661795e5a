#include "cli/root.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "cli/command.hpp"
#include "cli/commands.hpp"
#include "util/fs.hpp"
#include "util/logger.hpp"
#include "util/subprocess.hpp"
#include "util/terminal.hpp"
#include "util/text.hpp"
#include "util/user.hpp"

namespace cli {
namespace {

constexpr const char* kConfigDirName = ".keelcert-agent";
constexpr const char* kConfigFileName = "manager.json";

std::unique_ptr<Options> g_options;
std::unique_ptr<Command> g_root;

// Start-up cannot go on without the credential file's place. The line also goes to standard
// error, where cron mails it: ending silently would let renewals stop unnoticed.
[[noreturn]] void ExitWithMessage(const std::string& line) {
  util::log::Debug(line);
  std::fputs((util::ForTerminal(line) + "\n").c_str(), stderr);
  std::exit(1);
}

// Declares the persistent config flag and creates the default credential file if missing.
void PrepareConfigLocation(Command& root, Options& options) {
  root.PersistentTextFlag(&options.configPath, "config", "",
                          "config file (default is $HOME/.keelcert-agent/keelcert-agent.json)");
  const std::string home = getHomeDirectory();
  if (home.empty()) ExitWithMessage("Error: Could not determine home directory.");

  const std::string dir = home + "/" + kConfigDirName;
  options.configPath = dir + "/" + kConfigFileName;
  const util::Fs& fs = util::GlobalFs();
  if (auto made = fs.MkdirAll(dir, 0755); !made) {
    ExitWithMessage("Error: Failed to create config directory: " + made.error().text());
  }
  // Written whole, like every file: a full disk leaves no file rather than an empty one.
  if (fs.Stat(options.configPath) == util::FileState::Missing) {
    if (auto written = fs.WriteFile(options.configPath, "{}", 0600); !written) {
      ExitWithMessage("Error: Failed to create config file: " + written.error().text());
    }
  }
  util::log::Debug("Using config file: " + options.configPath);
}

}  // namespace

std::string getHomeDirectory() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  if (const auto user = util::LookupCurrentUser(); user && !user->Home.empty()) return user->Home;
  auto getent = util::RunProcess({"getent", "passwd", std::to_string(::getuid())});
  if (getent && getent->ExitCode == 0) {
    const auto fields = util::Split(getent->Stdout, ':');
    if (fields.size() > 5) return util::TrimSpace(fields[5]);
  }
  return "";
}

void InitCommandTree() {
  g_options = std::make_unique<Options>();
  g_root = std::make_unique<Command>(
      "manager", "Manager CLI for various operations",
      "Manager CLI allows you to register tokens, manage cron jobs, and perform other management tasks.");
  g_root->SetSilenceUsage(!util::IsInteractiveTerminal());
  g_root->SetVersion(KEELCERT_VERSION);

  g_root->AddCommand(NewCronCommand(*g_options));
  g_root->AddCommand(NewDoctorCommand(*g_options));
  g_root->AddCommand(NewInfoCommand(*g_options));
  g_root->AddCommand(NewInspectPanelCommand(*g_options));
  g_root->AddCommand(NewRegisterCommand(*g_options));
  g_root->AddCommand(NewReportCommand(*g_options));
  g_root->AddCommand(NewUninstallCommand(*g_options));
  g_root->AddHelpCommand();

  PrepareConfigLocation(*g_root, *g_options);
}

util::Status Execute(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return g_root->Execute(args, out, err);
}

}  // namespace cli
