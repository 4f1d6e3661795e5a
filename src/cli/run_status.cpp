#include "cli/run_status.hpp"

#include "adapters/status/status_file.hpp"

namespace cli {

std::shared_ptr<core::services::RunStatusRecorder> BeginRunStatus(const std::string& credential_file) {
  auto status = std::make_shared<core::services::RunStatusRecorder>(
      std::make_shared<adapters::status::StatusFile>(adapters::status::StatusFileBeside(credential_file)),
      KEELCERT_VERSION);
  status->Begin();
  return status;
}

void FinishRunStatus(core::services::RunStatusRecorder& status, const util::Status& result) {
  // A signal still ends the process where it lands, so a run that gets here was not stopped
  // by one; a run a signal killed keeps "running".
  status.Finish(result, /*stopped_by_signal=*/false);
}

}  // namespace cli
