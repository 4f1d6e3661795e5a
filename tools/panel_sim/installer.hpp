#pragma once

// Hands every newly recorded installation to the install hook (for the end-to-end test: write an
// Apache TLS host for the domain and reload Apache). The tools only record installations, as
// the account user cannot touch the web server; the privileged server picks them up here.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "panel_sim/account.hpp"

namespace panel_sim {

class Installer {
 public:
  Installer(const Account& account, std::string hook) : account_(account), hook_(std::move(hook)) {}

  // Runs the hook once for each installation it has not yet applied, with the arguments
  // domain, certificate file, key file, chain file and document root.
  void ApplyPending();

 private:
  const Account& account_;
  std::string hook_;
  std::mutex mutex_;
  std::map<std::string, std::int64_t> applied_;  // domain -> installation serial
};

}  // namespace panel_sim
