#pragma once

#include <string>

#include "core/ports/doctor_probes.hpp"

namespace adapters::doctor {

// Resolves `domain` as any client on this machine would and compares the answers with the
// addresses of this machine's interfaces.
core::ports::NameFacts ResolveName(const std::string& domain);

}  // namespace adapters::doctor
