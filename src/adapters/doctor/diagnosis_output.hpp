#pragma once

#include <string>

#include "core/models/diagnosis.hpp"

namespace adapters::doctor {

// A checklist for a person at a terminal: a mark per check, the failure's code, why and what
// to do, and a summary line.
std::string FormatChecklist(const core::models::Diagnosis& diagnosis);

// One JSON object with the same facts, for scripts and support staff. Field names and codes
// are part of the agent's interface.
std::string FormatDiagnosisJson(const core::models::Diagnosis& diagnosis);

}  // namespace adapters::doctor
