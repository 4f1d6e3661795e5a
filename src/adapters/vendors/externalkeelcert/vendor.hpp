#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/ports/http.hpp"
#include "core/ports/vendor.hpp"

namespace adapters::vendors::externalkeelcert {

// The certificate provider reached through its HTTPS JSON interface. The bearer token that
// requests carry lives in `client`; `credentials` is the access token known to the adapter,
// and the two differ between a successful Register and the next Connect.
class Vendor : public core::ports::Vendor {
 public:
  explicit Vendor(std::shared_ptr<core::ports::Requester> client) : client_(std::move(client)) {}

  util::Result<std::vector<core::ports::ProviderSSLInfoRef>> BulkCheckCertificateStatus(
      const std::vector<std::string>& domains) override;
  util::Result<core::ports::ProviderSSLInfoRef> CheckCertificateStatus(const std::string& domain) override;
  util::Status Configure() override { return {}; }
  util::Result<core::ports::ProviderSSLInfoRef> ConfirmCertificateActivationCodesInstalled(
      const std::string& certificate_id, const std::string& challenge_id) override;
  util::Result<core::ports::ProviderSSLInfoRef> ConfirmCertificateInstallation(
      const std::string& certificate_id, const std::string& installation_id) override;
  util::Status Connect(const std::string& credentials) override;
  util::Status Disconnect() override { return {}; }
  util::Result<std::vector<std::string>> FilterDomainsWithCertificates(
      const std::vector<std::string>& domains) override;
  util::Result<std::shared_ptr<const core::models::PEM>> GetPEM(const std::string& certificate_id) override;
  bool IsConfigured() override { return !credentials_.empty(); }
  util::Result<std::string> Register(const std::string& registration_token) override;
  util::Status Remove() override { return {}; }
  util::Result<core::ports::ProviderSSLInfoRef> RequestCertificate(const std::string& certificate_id,
                                                                   const std::string& csr_pem) override;
  util::Result<std::vector<std::shared_ptr<const core::models::ActivationChallenge>>> RequestCertificateActivationCodes(
      const std::string& certificate_id) override;
  util::Status TestConnection() override { return {}; }

 private:
  // POSTs `body` (none when null) to `path` under the base URL and checks the outcome;
  // a successful JSON answer is decoded into `answer`.
  util::Status Call(const std::string& path, const core::ports::JsonBody* body, core::ports::JsonTarget* answer);
  // Calls an endpoint whose answer is a certificate record.
  util::Result<core::ports::ProviderSSLInfoRef> CallForCertificate(const std::string& path,
                                                                   const core::ports::JsonBody& body,
                                                                   const std::string& failure);

  std::shared_ptr<core::ports::Requester> client_;
  std::string credentials_;
};

std::shared_ptr<Vendor> New(std::shared_ptr<core::ports::Requester> client);

}  // namespace adapters::vendors::externalkeelcert
