#pragma once

#include <memory>
#include <string>
#include <vector>

#include "adapters/control_panel/cpanel/uapi/call.hpp"
#include "adapters/control_panel/cpanel/uapi/records/cron_job.hpp"
#include "adapters/control_panel/cpanel/uapi/records/domain_data.hpp"
#include "adapters/control_panel/cpanel/uapi/records/file_info.hpp"
#include "adapters/control_panel/cpanel/uapi/records/keys_and_certificates.hpp"
#include "adapters/control_panel/cpanel/uapi/records/user_information.hpp"
#include "adapters/control_panel/cpanel/uapi/result.hpp"
#include "util/cancel_token.hpp"
#include "util/err.hpp"

namespace adapters::control_panel::cpanel::uapi {

// The cPanel user-level calls the agent needs. `ctx` ends a running call where the
// transport can (the command-line tools are killed); callers pass a token that never fires.
// A transport implements `Send` and `RunAPICommand`; every named operation is one call of
// `calls` sent through `Send`, and whatever a transport does differently for a call (the
// tools never see a private key, for one) happens inside its `Send`.
class UserAPI {
 public:
  virtual ~UserAPI() = default;

  // Sends one call and judges its envelope; a successful reply's payload goes to `payload`.
  virtual util::Status Send(const util::CancelToken& ctx, const Call& call, const PayloadSink& payload) = 0;
  // Any call; `params` are name=value texts sent in order. What `result` receives differs
  // between the transports.
  virtual util::Status RunAPICommand(const util::CancelToken& ctx, UAPIVersion apiVersion, const std::string& module,
                                     const std::string& function, const std::vector<std::string>& params,
                                     Result* result) = 0;

  util::Status AddJob(const util::CancelToken& ctx, const records::CronJob& cron);
  // True when the account answers a certificate listing.
  bool Alive();
  // When the agent's token exists already, `existingCredentials` is taken to be it.
  util::Result<std::string> CreateApiToken(const util::CancelToken& ctx, const std::string& existingCredentials);
  util::Result<records::CertificateDetails> CurrentlyInstalledOnDomainCertificate(const util::CancelToken& ctx,
                                                                                  const std::string& domain);
  util::Result<records::VirtualHost> DomainInfo(const util::CancelToken& ctx, const std::string& domain);
  // The main, addon and sub domains with their document roots, and the parked domains.
  util::Result<records::DomainsInfo> DomainsData(const util::CancelToken& ctx);
  util::Result<records::CertificateRequest> GenerateCertificateSigningRequest(
      const util::CancelToken& ctx, const std::vector<std::string>& domains, const std::string& keyId,
      const std::string& countryName, const std::string& localityName, const std::string& organizationName,
      const std::string& stateOrProvinceName);
  util::Result<records::PrivateKey> GeneratePrivateKey(const util::CancelToken& ctx);
  util::Result<records::UserInformation> GetUserInformation(const util::CancelToken& ctx);
  // `certificate`, `key` and `chain` are PEM text.
  util::Result<records::SSLInstallationResult> InstallSSLOnDomain(const util::CancelToken& ctx,
                                                                  const std::string& domain,
                                                                  const std::string& certificate,
                                                                  const std::string& key, const std::string& chain);
  // Main, addon, parked and sub domains, in that order.
  util::Result<std::vector<std::string>> ListAllDomains(const util::CancelToken& ctx);
  // Every website of the account that serves a certificate; a domain on none serves none.
  util::Result<std::vector<records::InstalledHost>> ListInstalledHosts(const util::CancelToken& ctx);
  util::Result<std::vector<records::CronJob>> ListJobs(const util::CancelToken& ctx);
  util::Result<std::vector<records::PrivateKey>> ListSSLPrivateKeys(const util::CancelToken& ctx);
  // Removes the line numbered `cron.Line`.
  util::Status RemoveJob(const util::CancelToken& ctx, const records::CronJob& cron);
  // Creates `targetDir` on this host first, then has cPanel write the file into it.
  util::Result<records::ModifiedFileInfo> SaveFileContent(const util::CancelToken& ctx, const std::string& filename,
                                                          const std::string& content, const std::string& targetDir);
  // Every certificate the account stores.
  util::Result<std::vector<records::Certificate>> GetSSLCertificates(const util::CancelToken& ctx);
};

// Creates transports; every call makes a new one.
class UserApiFactory {
 public:
  virtual ~UserApiFactory() = default;

  virtual std::shared_ptr<UserAPI> CreateCLIUserAPI() = 0;
  virtual std::shared_ptr<UserAPI> CreateWebUserAPI(const std::string& credentials) = 0;
};

}  // namespace adapters::control_panel::cpanel::uapi
