#include "panel_sim/installer.hpp"

#include <iostream>
#include <vector>

#include "panel_sim/ssl_store.hpp"
#include "util/subprocess.hpp"

namespace panel_sim {

void Installer::ApplyPending() {
  std::lock_guard guard(mutex_);
  nlohmann::json installed;
  {
    StateLock lock(account_);
    auto read = Installations(account_);
    if (!read) {
      std::cerr << "panel-sim: " << read.error().text() << "\n";
      return;
    }
    installed = std::move(*read);
  }
  for (const auto& [domain, record] : installed.items()) {
    const std::int64_t serial = record.value("serial", std::int64_t{0});
    if (applied_[domain] == serial) continue;
    applied_[domain] = serial;
    const auto entry = account_.FindDomain(domain);
    const std::vector<std::string> argv = {hook_,
                                           domain,
                                           InstalledFile(account_, domain, "certificate.pem"),
                                           InstalledFile(account_, domain, "key.pem"),
                                           InstalledFile(account_, domain, "cabundle.pem"),
                                           entry ? entry->DocumentRoot : ""};
    auto out = util::RunProcess(argv);
    if (!out || out->ExitCode != 0) {
      std::cerr << "panel-sim: install hook failed for " << domain << ": " << (out ? out->Stderr : out.error().text())
                << "\n";
    }
  }
}

}  // namespace panel_sim
