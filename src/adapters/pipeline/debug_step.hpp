#pragma once

#include <memory>

#include "core/ports/lifecycle.hpp"

namespace adapters::pipeline {

// Logs the working record; always runs and never fails.
class DebugStep : public core::ports::CertificateLifecycleStep {
 public:
  util::Status Execute(core::models::TheCertificate& certificate) override;
  bool ShouldExecute(const core::models::TheCertificate& certificate) override;
};

// Creates the process-wide DefaultDebugStep; start-up calls it before any cycle is built.
void InitDefaultDebugStep();
// The one debug step that every cycle shares; it holds no state.
std::shared_ptr<DebugStep> DefaultDebugStep();

}  // namespace adapters::pipeline
