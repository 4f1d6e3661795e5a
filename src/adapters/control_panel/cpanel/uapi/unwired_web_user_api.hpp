/*
 * Declares a placeholder transport that needs no credentials or connection and holds no state.
 * Code that receives a UserAPI can hold it like a real transport and meets the missing one as an
 * ordinary error value, not as a null pointer or an exception. The operations declared here share
 * a single error text, defined beside their bodies, so a caller cannot tell from the error which
 * operation was tried.
 */
#pragma once

#include <string>
#include <vector>

#include "adapters/control_panel/cpanel/uapi/user_api.hpp"

namespace adapters::control_panel::cpanel::uapi {

// Stands where the web transport goes until start-up hands the factory a constructor for
// it: every call fails with "web transport not available" and the account never answers.
class UnwiredWebUserAPI : public UserAPI {
 public:
  util::Status AddJob(const util::CancelToken& ctx, const records::CronJob& cron) override;
  // False from the first call on, and no retry changes it, since there is no connection that could
  // come up later.
  bool Alive() override;
  // Returns the error even when `existingCredentials` is filled in, so a caller must not expect
  // its old token back from this class.
  util::Result<std::string> CreateApiToken(const util::CancelToken& ctx,
                                           const std::string& existingCredentials) override;
  util::Result<records::CertificateDetails> CurrentlyInstalledOnDomainCertificate(const util::CancelToken& ctx,
                                                                                  const std::string& domain) override;
  util::Result<records::VirtualHost> DomainInfo(const util::CancelToken& ctx, const std::string& domain) override;
  util::Result<records::CertificateRequest> GenerateCertificateSigningRequest(
      const util::CancelToken& ctx, const std::vector<std::string>& domains, const std::string& keyId,
      const std::string& countryName, const std::string& localityName, const std::string& organizationName,
      const std::string& stateOrProvinceName) override;
  util::Result<records::PrivateKey> GeneratePrivateKey(const util::CancelToken& ctx) override;
  util::Result<records::UserInformation> GetUserInformation(const util::CancelToken& ctx) override;
  // The certificate, key and chain are neither parsed nor checked here, so the error says nothing
  // about whether they were valid.
  util::Result<records::SSLInstallationResult> InstallSSLOnDomain(const util::CancelToken& ctx,
                                                                  const std::string& domain,
                                                                  const std::string& certificate,
                                                                  const std::string& key,
                                                                  const std::string& chain) override;
  util::Result<std::vector<std::string>> ListAllDomains(const util::CancelToken& ctx) override;
  util::Result<std::vector<records::CronJob>> ListJobs(const util::CancelToken& ctx) override;
  util::Result<std::vector<records::PrivateKey>> ListSSLPrivateKeys(const util::CancelToken& ctx) override;
  util::Status RemoveJob(const util::CancelToken& ctx, const records::CronJob& cron) override;
  // Leaves `result` untouched, which makes a null pointer harmless in this class; check the Status
  // before reading the envelope.
  util::Status RunAPICommand(const util::CancelToken& ctx, UAPIVersion apiVersion, const std::string& module,
                             const std::string& function, const std::vector<std::string>& params,
                             Result* result) override;
  // Neither creates `targetDir` nor writes the file, so a caller can repeat the same save through
  // another transport without cleaning up first.
  util::Result<records::ModifiedFileInfo> SaveFileContent(const util::CancelToken& ctx, const std::string& filename,
                                                          const std::string& content,
                                                          const std::string& targetDir) override;
};

}  // namespace adapters::control_panel::cpanel::uapi
