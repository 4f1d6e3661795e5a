/*
 * Gives the services one interface to the certificate provider, from registration to the confirmed
 * installation. Bootstrap trades a registration token for a lasting one through Register; later
 * runs hand the stored token to Connect before they ask about domains. Replies are shared pointers
 * to const records, so a receiver may keep one but not change it.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/models/certificate.hpp"
#include "util/err.hpp"

namespace core::ports {

using ProviderSSLInfoRef = std::shared_ptr<const models::ProviderSSLInfo>;

// The certificate provider.
class Vendor {
 public:
  virtual ~Vendor() = default;

  virtual util::Result<std::vector<ProviderSSLInfoRef>> BulkCheckCertificateStatus(
      const std::vector<std::string>& domains) = 0;
  // Success alone does not promise a record: the doctor also tests the pointer and reports a null
  // one as an empty answer.
  virtual util::Result<ProviderSSLInfoRef> CheckCertificateStatus(const std::string& domain) = 0;
  virtual util::Status Configure() = 0;
  virtual util::Result<ProviderSSLInfoRef> ConfirmCertificateActivationCodesInstalled(
      const std::string& certificate_id, const std::string& challenge_id) = 0;
  virtual util::Result<ProviderSSLInfoRef> ConfirmCertificateInstallation(const std::string& certificate_id,
                                                                          const std::string& installation_id) = 0;
  virtual util::Status Connect(const std::string& credentials) = 0;
  virtual util::Status Disconnect() = 0;
  // The doctor calls this right after Connect and takes the returned names as the domains that
  // have an order.
  virtual util::Result<std::vector<std::string>> FilterDomainsWithCertificates(
      const std::vector<std::string>& domains) = 0;
  virtual util::Result<std::shared_ptr<const models::PEM>> GetPEM(const std::string& certificate_id) = 0;
  virtual bool IsConfigured() = 0;
  virtual util::Result<std::string> Register(const std::string& registration_token) = 0;
  virtual util::Status Remove() = 0;
  virtual util::Result<ProviderSSLInfoRef> RequestCertificate(const std::string& certificate_id,
                                                              const std::string& csr_pem) = 0;
  virtual util::Result<std::vector<std::shared_ptr<const models::ActivationChallenge>>>
  RequestCertificateActivationCodes(const std::string& certificate_id) = 0;
  virtual util::Status TestConnection() = 0;
};

}  // namespace core::ports
