#pragma once

#include <string>
#include <vector>

#include "util/err.hpp"

namespace core::ports {

// The account's scheduled jobs.
class CronManager {
 public:
  virtual ~CronManager() = default;

  virtual util::Status AddJob(const std::string& schedule, const std::string& command) = 0;
  virtual util::Result<std::vector<std::string>> ListJobs() = 0;
  virtual util::Status RemoveJob(const std::string& command) = 0;
};

}  // namespace core::ports
