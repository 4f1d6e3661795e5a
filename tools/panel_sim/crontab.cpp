#include "panel_sim/crontab.hpp"

#include <unistd.h>

#include <cstdlib>

#include "util/subprocess.hpp"
#include "util/text.hpp"

namespace panel_sim {
namespace {

std::vector<std::string> Command(const Account& account, const std::string& action) {
  const char* program = std::getenv("PANEL_SIM_CRONTAB");
  std::vector<std::string> argv{program != nullptr && *program != '\0' ? program : "crontab"};
  if (::geteuid() == 0) {
    argv.push_back("-u");
    argv.push_back(account.User());
  }
  argv.push_back(action);
  return argv;
}

}  // namespace

util::Result<std::vector<std::string>> ReadCrontab(const Account& account) {
  auto out = util::RunProcess(Command(account, "-l"));
  if (!out) return std::unexpected(out.error());
  if (out->ExitCode != 0) {
    if (out->Stderr.find("no crontab for") != std::string::npos) return std::vector<std::string>{};
    return util::Fail("crontab -l failed: " + util::TrimSpace(out->Stderr));
  }
  auto lines = util::Split(out->Stdout, '\n');
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

util::Status WriteCrontab(const Account& account, const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  auto out = util::RunProcess(Command(account, "-"), text);
  if (!out) return std::unexpected(out.error());
  if (out->ExitCode != 0) return util::Fail("crontab - failed: " + util::TrimSpace(out->Stderr));
  return {};
}

}  // namespace panel_sim
