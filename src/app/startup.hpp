#pragma once

namespace app {

// Everything the process prepares before it looks at its arguments, in a fixed order:
// debug switches, adapters' process-wide values, command tree and credential-file location, configuration store,
// logger.
void RunStartup();

// The process-wide values of the adapters: the HTTP client library, the control-panel
// registry, the consoles and their factory, the presenter factory, the shared debug step and
// the crontab manager.
void InitAdapterInstances();

// Threshold, destination and log file of the process-wide logger.
void SetUpLogger();

}  // namespace app
