#pragma once

// The log lines that mark a certificate run; the doctor reads them back to judge the last run.

#include <string_view>

namespace core::models::run_log {

inline constexpr std::string_view kStarted = "Starting KeelCert process...";
inline constexpr std::string_view kSucceeded = "KeelCert process completed successfully.";
// Starts the error line of any failed command, the run's included.
inline constexpr std::string_view kCommandFailed = "Error executing CLI: ";

}  // namespace core::models::run_log
