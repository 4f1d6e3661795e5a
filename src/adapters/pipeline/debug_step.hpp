#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/models/format.hpp"
#include "core/ports/lifecycle.hpp"

namespace adapters::pipeline {

// The text of the record last shown, kept with the record itself: records are never changed
// once made, so the same record always reads the same, and holding it keeps its address from
// being taken by another.
template <class Record>
class RecordTextMemo {
 public:
  const std::string& Of(const std::shared_ptr<const Record>& record) {
    if (!text_ || record != record_) {
      text_ = core::models::FormatRecord(record.get());
      record_ = record;
    }
    return *text_;
  }

 private:
  std::shared_ptr<const Record> record_;
  std::optional<std::string> text_;
};

// Logs the working record; always runs and never fails. A cycle shows the same records at each
// of its debug steps, so their text is made once.
class DebugStep : public core::ports::CertificateLifecycleStep {
 public:
  util::Status Execute(core::models::TheCertificate& certificate) override;
  bool ShouldExecute(const core::models::TheCertificate& certificate) override;

 private:
  std::mutex lock_;
  RecordTextMemo<core::models::ControlPanelSSLInfo> panel_;
  RecordTextMemo<core::models::ProviderSSLInfo> provider_;
};

// Creates the process-wide DefaultDebugStep; start-up calls it before any cycle is built.
void InitDefaultDebugStep();
// The one debug step that every cycle shares; what it keeps never changes what it logs.
std::shared_ptr<DebugStep> DefaultDebugStep();

}  // namespace adapters::pipeline
