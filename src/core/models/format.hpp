#pragma once

// The record-with-field-names form of the models, for log lines.

#include <string>

#include "core/models/certificate.hpp"

namespace core::models {

std::string FormatRecord(const ControlPanelSSLInfo* info);
std::string FormatRecord(const ProviderSSLInfo* info);
std::string FormatRecord(const TheCertificate& certificate);

}  // namespace core::models
