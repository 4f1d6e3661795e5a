#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "adapters/control_panel/cpanel/uapi/calls.hpp"
#include "adapters/control_panel/cpanel/uapi/user_api.hpp"
#include "util/limits.hpp"
#include "util/subprocess.hpp"

namespace adapters::control_panel::cpanel::uapi::cli {

// The user API through cPanel's command-line tools on this host, which act for the user
// who runs them: no credentials needed. Each call starts one tool and waits for it, at most
// `deadline`.
class CommandLineUserAPI : public UserAPI {
 public:
  explicit CommandLineUserAPI(std::string api_v2_path = "/usr/bin/cpapi2", std::string api_v3_path = "/usr/bin/uapi",
                              std::chrono::milliseconds deadline = util::limits::kToolRun);

  util::Status AddJob(const util::CancelToken& ctx, const records::CronJob& cron) override;
  bool Alive() override;
  // Revokes the agent's token first, so every call yields a new token; `existingCredentials`
  // is not used.
  util::Result<std::string> CreateApiToken(const util::CancelToken& ctx,
                                           const std::string& existingCredentials) override;
  util::Result<records::CertificateDetails> CurrentlyInstalledOnDomainCertificate(const util::CancelToken& ctx,
                                                                                  const std::string& domain) override;
  util::Result<records::VirtualHost> DomainInfo(const util::CancelToken& ctx, const std::string& domain) override;
  util::Result<records::DomainsInfo> DomainsData(const util::CancelToken& ctx) override;
  util::Result<records::CertificateRequest> GenerateCertificateSigningRequest(
      const util::CancelToken& ctx, const std::vector<std::string>& domains, const std::string& keyId,
      const std::string& countryName, const std::string& localityName, const std::string& organizationName,
      const std::string& stateOrProvinceName) override;
  util::Result<records::PrivateKey> GeneratePrivateKey(const util::CancelToken& ctx) override;
  util::Result<records::UserInformation> GetUserInformation(const util::CancelToken& ctx) override;
  // A non-empty key is never passed on: every local user can read a tool's arguments. The
  // panel installs with its own stored key of the certificate, and without one the install
  // is refused.
  util::Result<records::SSLInstallationResult> InstallSSLOnDomain(const util::CancelToken& ctx,
                                                                  const std::string& domain,
                                                                  const std::string& certificate,
                                                                  const std::string& key,
                                                                  const std::string& chain) override;
  util::Result<std::vector<std::string>> ListAllDomains(const util::CancelToken& ctx) override;
  util::Result<std::vector<records::InstalledHost>> ListInstalledHosts(const util::CancelToken& ctx) override;
  util::Result<std::vector<records::CronJob>> ListJobs(const util::CancelToken& ctx) override;
  util::Result<std::vector<records::PrivateKey>> ListSSLPrivateKeys(const util::CancelToken& ctx) override;
  util::Status RemoveJob(const util::CancelToken& ctx, const records::CronJob& cron) override;
  // `result` receives the whole envelope and judges success itself.
  util::Status RunAPICommand(const util::CancelToken& ctx, UAPIVersion apiVersion, const std::string& module,
                             const std::string& function, const std::vector<std::string>& params,
                             Result* result) override;
  // Refuses values holding a NUL byte, which a tool's argument cannot carry.
  util::Result<records::ModifiedFileInfo> SaveFileContent(const util::CancelToken& ctx, const std::string& filename,
                                                          const std::string& content,
                                                          const std::string& targetDir) override;

  util::Result<std::vector<records::Certificate>> GetSSLCertificates(const util::CancelToken& ctx);

 private:
  // Runs one tool and decodes and judges its output into `result`.
  util::Status run(const util::CancelToken& ctx, const std::string& binaryPath, const std::string& module,
                   const std::string& function, const std::vector<std::string>& params, Result* result);
  util::Status Send(const util::CancelToken& ctx, const Call& call, Result& envelope);
  // A UAPI call whose payload becomes a `T`; `check_payload` refuses a missing payload with
  // this transport's own text instead of the shared empty-data error.
  template <class T>
  util::Result<T> Fetch(const util::CancelToken& ctx, const Call& call, bool check_payload);
  // No error when the panel stores the key of `certificate`.
  util::Status StoresKeyOf(const util::CancelToken& ctx, const std::string& domain, const std::string& certificate);

  const std::string apiV2Path;
  const std::string apiV3Path;
  const std::chrono::milliseconds deadline_;
};

}  // namespace adapters::control_panel::cpanel::uapi::cli
