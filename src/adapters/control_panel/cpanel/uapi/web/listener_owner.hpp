#pragma once

#include <string>

#include "util/err.hpp"

namespace adapters::control_panel::cpanel::uapi::web {

// The panel's port is not privileged: when cPanel is down, any local user could listen there
// and collect the credential. Succeeds only when something listens on `address`
// ("IPv4:port") and every listening socket that could take its connections belongs to root.
util::Status CheckListenerOwnedByRoot(const std::string& address);

}  // namespace adapters::control_panel::cpanel::uapi::web
