#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/models/run_status.hpp"
#include "core/ports/control_panel.hpp"
#include "core/ports/vendor.hpp"
#include "util/err.hpp"
#include "util/instant.hpp"

namespace core::ports {

// What the credential file holds. The secrets are here only to connect with; nothing that
// reports on them may show more than whether they are there.
struct CredentialFacts {
  std::string Path{};
  bool Exists = false;
  unsigned Mode = 0;
  // Set when the file is there but cannot be read as a credential file.
  std::string ReadError{};
  std::string VendorUrl{};
  std::string VendorToken{};
  // Absent when none was ever stored; empty when the panel's command-line tools are used.
  std::optional<std::string> PanelCredential{};
};

struct NameFacts {
  // Set when the name does not resolve at all.
  std::string ResolveError{};
  std::vector<std::string> Addresses{};
  // Whether one of the addresses belongs to this machine.
  bool Local = false;
};

// A file written below the document root and fetched back over plain HTTP.
struct ValidationProbe {
  // Set when the file could not be written; nothing was fetched then.
  std::string WriteError{};
  // Set when the exchange itself failed (refused, timed out, ...).
  std::string FetchError{};
  long Status = 0;
  bool ContentMatched = false;
};

struct ServedCertificate {
  std::string Subject{};
  std::string Issuer{};
  util::Instant NotAfter{};
  // Empty when the chain verifies against the trust roots for the name.
  std::string VerifyError{};
  std::string ModulusSha1{};
};

// The machine-facing side of the doctor: files, processes and the network. Every network
// probe ends within a short deadline. Resolve, ProbeValidation, FetchServedCertificate and
// NeedRedirect are called for several domains at once.
class DoctorProbes {
 public:
  virtual ~DoctorProbes() = default;

  virtual CredentialFacts ReadCredentials() = 0;
  virtual util::Result<std::shared_ptr<ControlPanel>> DetectPanel() = 0;
  virtual util::Result<std::shared_ptr<Vendor>> OpenVendor(const std::string& url) = 0;
  virtual util::Result<std::string> ExecutablePath() = 0;
  virtual bool IsExecutableFile(const std::string& path) = 0;
  // The status file of the last run; absent when no run has written one.
  virtual util::Result<std::optional<models::RunStatus>> ReadRunStatus() = 0;
  // The text of the log that scheduled runs write; empty when there is none yet.
  virtual util::Result<std::string> ReadRunLog() = 0;
  virtual util::Instant Now() = 0;

  virtual NameFacts Resolve(const std::string& domain) = 0;
  virtual ValidationProbe ProbeValidation(const std::string& domain, const std::string& document_root) = 0;
  virtual util::Result<ServedCertificate> FetchServedCertificate(const std::string& domain) = 0;
  virtual util::Result<bool> NeedRedirect(const std::string& domain) = 0;
};

}  // namespace core::ports
