#pragma once

namespace app {

// Everything the process prepares before it looks at its arguments, in a fixed order:
// debug switches, command tree and credential-file location, configuration store, logger.
void RunStartup();

// Threshold, destination and log file of the process-wide logger.
void SetUpLogger();

}  // namespace app
