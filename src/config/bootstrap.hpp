#pragma once

namespace config {

// Creates the process-wide configuration store, reads the optional settings file
// ~/.keelcert-agent.yaml into it and sets the start-up defaults.
void Bootstrap();

}  // namespace config
