#pragma once

#include "core/models/run_status.hpp"
#include "util/err.hpp"

namespace core::ports {

// Where the status of the last certificate run is kept for monitoring.
class RunStatusStore {
 public:
  virtual ~RunStatusStore() = default;

  // Replaces the kept status as a whole.
  virtual util::Status Write(const models::RunStatus& status) = 0;
};

}  // namespace core::ports
