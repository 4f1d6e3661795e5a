#pragma once

#include <chrono>
#include <string>

#include "core/ports/doctor_probes.hpp"
#include "util/limits.hpp"

namespace adapters::doctor {

// Where the account's sites answer, and how long each network check may take.
struct SiteEndpoints {
  int HttpPort = 80;
  int HttpsPort = 443;
  std::chrono::milliseconds Limit = util::limits::kDoctorProbe;
};

// The doctor's probes on the real machine.
class MachineProbes : public core::ports::DoctorProbes {
 public:
  MachineProbes(std::string config_path, std::string run_log_path, SiteEndpoints endpoints = {})
      : config_path_(std::move(config_path)), run_log_path_(std::move(run_log_path)), endpoints_(endpoints) {}

  core::ports::CredentialFacts ReadCredentials() override;
  util::Result<std::shared_ptr<core::ports::ControlPanel>> DetectPanel() override;
  util::Result<std::shared_ptr<core::ports::Vendor>> OpenVendor(const std::string& url) override;
  util::Result<std::string> ExecutablePath() override;
  bool IsExecutableFile(const std::string& path) override;
  util::Result<std::optional<core::models::RunStatus>> ReadRunStatus() override;
  util::Result<std::string> ReadRunLog() override;
  util::Instant Now() override;
  core::ports::NameFacts Resolve(const std::string& domain) override;
  core::ports::ValidationProbe ProbeValidation(const std::string& domain, const std::string& document_root) override;
  util::Result<core::ports::ServedCertificate> FetchServedCertificate(const std::string& domain) override;
  util::Result<bool> NeedRedirect(const std::string& domain) override;

 private:
  // "<domain>" or "<domain>:<port>" when the port is not the scheme's own.
  std::string Authority(const std::string& domain, int port, int default_port) const;

  const std::string config_path_;
  const std::string run_log_path_;
  const SiteEndpoints endpoints_;
};

}  // namespace adapters::doctor
