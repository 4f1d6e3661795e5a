#pragma once

#include <string>

#include "core/ports/doctor_probes.hpp"

namespace adapters::doctor {

// Reads the credential file at `path` without creating it when it is missing.
core::ports::CredentialFacts ReadCredentialFacts(const std::string& path);

}  // namespace adapters::doctor
