#pragma once

#include <string>

#include "util/err.hpp"

namespace core::models {

// A failure with a stable code for whoever reads the agent's output. Its text is the
// message alone; the entry point finds it anywhere in an error chain.
struct Error {
  std::string Message{};
  std::string Code{};
};

inline constexpr const char* kCodeVendorNoCredentials = "vendor.noCredentials";
inline constexpr const char* kCodePanelNoCredentials = "panel.noCredentials";
inline constexpr const char* kCodeRunInProgress = "run.inProgress";
inline constexpr const char* kCodeRunBudgetExhausted = "run.budgetExhausted";
inline constexpr const char* kCodeUninstallCronNotRemoved = "uninstall.cronNotRemoved";

// An error value carrying the record; its text is the message.
inline util::Err NewError(const std::string& message, const std::string& code) {
  return util::Err::WithPayload(Error{message, code}, message);
}

}  // namespace core::models
