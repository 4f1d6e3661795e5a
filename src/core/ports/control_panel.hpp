#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/models/certificate.hpp"
#include "util/err.hpp"

namespace core::ports {

// The hosting control panel of the account.
class ControlPanel {
 public:
  virtual ~ControlPanel() = default;

  virtual util::Status ActivateCertificateForDomain(const std::string& domain,
                                                    std::shared_ptr<const models::ActivationChallenge> challenge) = 0;
  virtual util::Status AddJob(const std::string& schedule, const std::string& command) = 0;
  virtual util::Status Configure() = 0;
  virtual util::Status Connect(const std::string& credentials) = 0;
  virtual util::Result<std::string> CreatePrivateKey() = 0;
  virtual util::Result<std::string> CreateSingleDomainCSR(
      const std::string& domain, std::shared_ptr<const models::CertificateSigningRequestProperties> props) = 0;
  // Takes back what ActivateCertificateForDomain published for a challenge the provider did not
  // accept; anything it did not write stays.
  virtual util::Status DeactivateCertificateForDomain(const std::string& domain,
                                                      std::shared_ptr<const models::ActivationChallenge> challenge) = 0;
  virtual util::Status DisableRedirect(const std::string& domain) = 0;
  virtual util::Status Disconnect() = 0;
  virtual util::Result<std::string> DocumentRoot(const std::string& domain) = 0;
  virtual util::Status EnableRedirect(const std::string& domain) = 0;
  virtual util::Result<std::shared_ptr<const models::ControlPanelSSLInfo>> InspectDomainCertificate(
      const std::string& domain) = 0;
  virtual util::Result<std::string> InstallCertificateOnDomain(const std::string& domain, const std::string& cert,
                                                               const std::string& key, const std::string& chain) = 0;
  virtual util::Result<std::string> InstallPemOnDomain(const std::string& domain, const std::string& pem) = 0;
  virtual bool IsConfigured() = 0;
  virtual util::Result<std::vector<models::ControlPanelSSLInfo>> ListInstalledCertificates() = 0;
  virtual util::Result<std::vector<std::string>> ListJobs() = 0;
  virtual util::Result<std::vector<std::string>> ListUserDomains() = 0;
  virtual models::SupportedControlPanel Name() = 0;
  // Whether the domain's redirect rule is in place already, so that EnableRedirect would
  // change nothing.
  virtual util::Result<bool> RedirectInPlace(const std::string& domain) = 0;
  virtual util::Result<std::string> Register(const std::string& credentials) = 0;
  virtual util::Status Remove() = 0;
  virtual util::Status RemoveCertificate(const std::string& domain, const std::string& cert,
                                         const std::string& chain) = 0;
  virtual util::Status RemoveJob(const std::string& command) = 0;
  virtual util::Status RemovePem(const std::string& domain, const std::string& pem) = 0;
  virtual util::Status TestConnection() = 0;
  virtual std::string Version() = 0;
};

}  // namespace core::ports
