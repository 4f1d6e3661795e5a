#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/models/run_status.hpp"
#include "core/ports/run_status_store.hpp"
#include "util/err.hpp"

namespace adapters::status {

// The status file that sits beside a credential file, wherever that file is.
std::string StatusFileBeside(const std::string& credential_file);

// One line of JSON. URL queries in failure texts are masked: they may carry a key.
std::string EncodeStatus(const core::models::RunStatus& status);
util::Result<core::models::RunStatus> DecodeStatus(std::string_view text);

// Readable by the account alone, like the credential file beside it: root reads it for the
// whole server, no other account needs to.
class StatusFile : public core::ports::RunStatusStore {
 public:
  explicit StatusFile(std::string path) : path_(std::move(path)) {}

  util::Status Write(const core::models::RunStatus& status) override;
  // Absent when no run has written one yet.
  util::Result<std::optional<core::models::RunStatus>> Read() const;

  const std::string& Path() const { return path_; }

 private:
  const std::string path_;
};

}  // namespace adapters::status
