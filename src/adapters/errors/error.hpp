#pragma once

// The structured error record lives with the domain model so that services can build it;
// this is where the output side looks for it.

#include "core/models/error.hpp"

namespace adapters::errors {

using Error = core::models::Error;
using core::models::kCodePanelNoCredentials;
using core::models::kCodeVendorNoCredentials;
using core::models::NewError;

}  // namespace adapters::errors
