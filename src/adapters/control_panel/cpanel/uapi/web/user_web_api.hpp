#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/control_panel/cpanel/uapi/calls.hpp"
#include "adapters/control_panel/cpanel/uapi/records/envelopes.hpp"
#include "adapters/control_panel/cpanel/uapi/user_api.hpp"
#include "core/models/certificate.hpp"
#include "core/ports/http.hpp"

namespace adapters::control_panel::cpanel::uapi::web {

inline constexpr std::string_view kPanelAddress = "127.0.0.1:2083";

// Receives the raw payload of a reply; an empty function means the payload is not wanted.
using PayloadSink = std::function<util::Status(const std::string& raw)>;

// The user API through cPanel's HTTPS interface on this host, authenticated as the user the
// agent runs as with a panel credential: an API token or the account's password.
class UserWebAPI : public UserAPI {
 public:
  // Looks up the current user; makes no request. `address` is host:port of the panel.
  static std::shared_ptr<UserWebAPI> New(const std::string& credentials,
                                         const std::string& address = std::string(kPanelAddress));

  // `username` absent: the user could not be looked up, and every call fails saying so.
  UserWebAPI(const std::string& credentials, std::optional<std::string> username, std::string address);

  util::Status AddJob(const util::CancelToken& ctx, const records::CronJob& cron) override;
  bool Alive() override;
  // When the agent's token exists already, `existingCredentials` is taken to be it.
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
  // The transport judges the envelope itself; `result` only receives the payload.
  util::Status RunAPICommand(const util::CancelToken& ctx, UAPIVersion apiVersion, const std::string& module,
                             const std::string& function, const std::vector<std::string>& params,
                             Result* result) override;
  util::Result<records::ModifiedFileInfo> SaveFileContent(const util::CancelToken& ctx, const std::string& filename,
                                                          const std::string& content,
                                                          const std::string& targetDir) override;

  util::Result<std::vector<records::Certificate>> GetSSLCertificates(const util::CancelToken& ctx);
  // Main, addon, sub and parked domains with their document roots and installed certificates.
  util::Result<std::vector<std::shared_ptr<core::models::Domain>>> ListDomains();

  std::string getUAPIUrl(const std::string& module, const std::string& function,
                         const std::vector<std::string>& params) const;
  std::string getCPAPI2Url(const std::string& module, const std::string& function,
                           const std::vector<std::string>& params) const;
  // `secret_reply`: the reply carries a key or token, which no error text may quote.
  util::Status uapiRequest(const std::string& method, const std::string& url, const PayloadSink& result,
                           bool secret_reply = false);
  util::Status cpapi2Request(const std::string& method, const std::string& url, const PayloadSink& result,
                             bool secret_reply = false);
  util::Status uapiGetRequest(const std::string& url, const PayloadSink& result, bool secret_reply = false);
  util::Status cpapi2GetRequest(const std::string& url, const PayloadSink& result, bool secret_reply = false);

 private:
  // Sends one request and decodes the reply into `envelope`.
  util::Status Execute(const std::string& method, const std::string& url, Result& envelope, bool secret_reply);
  // One call of the table, sent as GET.
  util::Status Send(const Call& call, const PayloadSink& result);
  template <class T>
  util::Result<T> Fetch(const Call& call);

  std::shared_ptr<core::ports::Requester> apiClient;
  std::optional<std::string> username;
  const std::string address_;
  // Set once the listener at `address_` was found to be root's.
  bool peer_checked_ = false;
};

// Decodes a payload into `target`; a missing payload is ErrEmptyData.
template <class T>
PayloadSink Into(T& target) {
  return [&target](const std::string& raw) { return records::DecodePayload(raw, target); };
}

}  // namespace adapters::control_panel::cpanel::uapi::web
