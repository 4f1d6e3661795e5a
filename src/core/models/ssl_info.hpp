#pragma once

#include <optional>
#include <string>
#include <vector>

#include "util/instant.hpp"

namespace core::models {

// Compared exactly, letter case included; unknown values pass through and match no step.
using SupportedControlPanel = std::string;
using ActivationMethod = std::string;
using ProviderCertificateState = std::string;

inline constexpr const char* kControlPanelCPanel = "cpanel";
inline constexpr const char* kActivationMethodHttp = "HTTP";
inline constexpr const char* kStateAwaitingCsr = "Awaiting CSR";
inline constexpr const char* kStateAwaitingChallenges = "Awaiting Challenges Installation";
inline constexpr const char* kStateCertificateIssued = "Certificate Issued";
inline constexpr const char* kStateOrderFailed = "Order Failed";

// A certificate as the control panel has it installed.
struct ControlPanelSSLInfo {
  std::string Id{};
  std::string Subject{};
  std::string Issuer{};
  util::Instant NotBefore{};
  util::Instant Expires{};
  std::string SerialNumber{};
  std::string ModulusSha1{};
};

// A certificate order as the provider knows it.
struct ProviderSSLInfo {
  std::string Id{};
  std::string InstallationId{};
  // Absent and empty are different things on the wire: null versus [].
  std::optional<std::vector<std::string>> Domains{};
  std::string Issuer{};
  util::Instant Expires{};
  ProviderCertificateState State{};
  util::Instant NotBefore{};
  std::string SerialNumber{};
  std::string ModulusSha1{};
};

}  // namespace core::models
