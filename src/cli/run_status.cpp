#include "cli/run_status.hpp"

#include "adapters/status/status_file.hpp"
#include "util/stop_signal.hpp"

namespace cli {

std::shared_ptr<core::services::RunStatusRecorder> BeginRunStatus(const std::string& credential_file) {
  auto status = std::make_shared<core::services::RunStatusRecorder>(
      std::make_shared<adapters::status::StatusFile>(adapters::status::StatusFileBeside(credential_file)),
      KEELCERT_VERSION);
  status->Begin();
  return status;
}

void FinishRunStatus(core::services::RunStatusRecorder& status, const util::Status& result) {
  // A stop signal unwinds the run to here; a run SIGKILL ended keeps "running".
  status.Finish(result, util::StopSignal().has_value());
}

}  // namespace cli
