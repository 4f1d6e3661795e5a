/*
 * Declares the layer between the abstract user API and a concrete transport. A caller uses a typed
 * operation, the operation builds a call, and the transport's Send carries it out and judges the
 * reply. Send and RunAPICommand are not defined here, so the class stays abstract and a derived
 * transport has to supply both. Alive and CreateApiToken are not redeclared either and come from
 * UserAPI.
 */
#pragma once

#include <string>
#include <vector>

#include "adapters/control_panel/cpanel/uapi/calls.hpp"
#include "adapters/control_panel/cpanel/uapi/fetch.hpp"
#include "adapters/control_panel/cpanel/uapi/user_api.hpp"

namespace adapters::control_panel::cpanel::uapi {

// The typed calls of the user API, written once over Send: a transport sends one call of the
// table and judges its envelope, and overrides an operation only where it really differs.
class TransportUserAPI : public UserAPI {
 public:
  util::Status AddJob(const util::CancelToken& ctx, const records::CronJob& cron) override;
  util::Result<records::CertificateDetails> CurrentlyInstalledOnDomainCertificate(const util::CancelToken& ctx,
                                                                                  const std::string& domain) override;
  util::Result<records::VirtualHost> DomainInfo(const util::CancelToken& ctx, const std::string& domain) override;
  util::Result<records::DomainsInfo> DomainsData(const util::CancelToken& ctx) override;
  // `stateOrProvinceName` comes last, after the organization, not beside the locality. The five
  // text arguments share one type, so the compiler accepts them in a wrong order.
  util::Result<records::CertificateRequest> GenerateCertificateSigningRequest(
      const util::CancelToken& ctx, const std::vector<std::string>& domains, const std::string& keyId,
      const std::string& countryName, const std::string& localityName, const std::string& organizationName,
      const std::string& stateOrProvinceName) override;
  util::Result<records::PrivateKey> GeneratePrivateKey(const util::CancelToken& ctx) override;
  util::Result<records::UserInformation> GetUserInformation(const util::CancelToken& ctx) override;
  // Four texts of one type in a row: domain, certificate, key, chain. Swapping two of them still
  // compiles.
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
  // `targetDir` is used twice, once to prepare the directory on this host and once inside the
  // call, so both sides must mean the same file system.
  util::Result<records::ModifiedFileInfo> SaveFileContent(const util::CancelToken& ctx, const std::string& filename,
                                                          const std::string& content,
                                                          const std::string& targetDir) override;

  // Lists stored certificates whether or not a website uses them; ListInstalledHosts gives the
  // ones being served.
  util::Result<std::vector<records::Certificate>> GetSSLCertificates(const util::CancelToken& ctx);
};

}  // namespace adapters::control_panel::cpanel::uapi
