#pragma once

// The status file of a certificate run, kept beside the credential file for monitoring.

#include <memory>
#include <string>

#include "core/services/run_status.hpp"
#include "util/err.hpp"

namespace cli {

// Starts the status of a run that holds the run lock: it reads "running" from here on.
std::shared_ptr<core::services::RunStatusRecorder> BeginRunStatus(const std::string& credential_file);

// Ends it with the command's result.
void FinishRunStatus(core::services::RunStatusRecorder& status, const util::Status& result);

}  // namespace cli
