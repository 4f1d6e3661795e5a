#include "adapters/doctor/machine_probes.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include "adapters/control_panel/registry.hpp"
#include "adapters/doctor/credential_facts.hpp"
#include "adapters/doctor/name_facts.hpp"
#include "adapters/doctor/probe_file.hpp"
#include "adapters/status/status_file.hpp"
#include "adapters/vendors/vendor.hpp"
#include "net/redirect_probe.hpp"
#include "net/served_certificate.hpp"
#include "net/site_fetch.hpp"
#include "util/executable.hpp"
#include "util/fs.hpp"
#include "util/limits.hpp"

namespace adapters::doctor {

core::ports::CredentialFacts MachineProbes::ReadCredentials() { return ReadCredentialFacts(config_path_); }

util::Result<std::shared_ptr<core::ports::ControlPanel>> MachineProbes::DetectPanel() {
  return control_panel::DetectControlPanel();
}

util::Result<std::shared_ptr<core::ports::Vendor>> MachineProbes::OpenVendor(const std::string& url) {
  return vendors::MakeVendor(
      url,
      connector::Limits{.Connect = endpoints_.Limit, .TlsHandshake = endpoints_.Limit, .Exchange = endpoints_.Limit});
}

util::Result<std::string> MachineProbes::ExecutablePath() { return util::ExecutablePath(); }

bool MachineProbes::IsExecutableFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

util::Result<std::optional<core::models::RunStatus>> MachineProbes::ReadRunStatus() {
  return status::StatusFile(status::StatusFileBeside(config_path_)).Read();
}

util::Result<std::string> MachineProbes::ReadRunLog() {
  const util::Fs& fs = util::GlobalFs();
  if (fs.Stat(run_log_path_) == util::FileState::Missing) return std::string();
  return fs.ReadFile(run_log_path_);
}

util::Instant MachineProbes::Now() { return util::Instant::NowLocal(); }

core::ports::NameFacts MachineProbes::Resolve(const std::string& domain) { return ResolveName(domain); }

core::ports::ValidationProbe MachineProbes::ProbeValidation(const std::string& domain,
                                                            const std::string& document_root) {
  core::ports::ValidationProbe probe;
  auto file = ProbeFile::Create(document_root);
  if (!file) {
    probe.WriteError = file.error().text();
    return probe;
  }
  auto reply = net::FetchSitePage("http://" + Authority(domain, endpoints_.HttpPort, 80) + file->UrlPath(),
                                  endpoints_.Limit, {.BodyBytes = util::limits::kDoctorPageBytes});
  if (!reply) {
    probe.FetchError = reply.error().text();
    return probe;
  }
  probe.Status = reply->Status;
  probe.ContentMatched = reply->Body == file->Content();
  return probe;
}

util::Result<core::ports::ServedCertificate> MachineProbes::FetchServedCertificate(const std::string& domain) {
  auto read = net::ReadServedCertificate(domain, endpoints_.HttpsPort, endpoints_.Limit);
  if (!read) return std::unexpected(read.error());
  return core::ports::ServedCertificate{.Subject = std::move(read->Subject),
                                        .Issuer = std::move(read->Issuer),
                                        .NotAfter = read->NotAfter,
                                        .VerifyError = std::move(read->VerifyError),
                                        .ModulusSha1 = std::move(read->ModulusSha1)};
}

util::Result<bool> MachineProbes::NeedRedirect(const std::string& domain) {
  return net::NeedRedirect(Authority(domain, endpoints_.HttpPort, 80), endpoints_.Limit);
}

std::string MachineProbes::Authority(const std::string& domain, int port, int default_port) const {
  return port == default_port ? domain : domain + ":" + std::to_string(port);
}

}  // namespace adapters::doctor
