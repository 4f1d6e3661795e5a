#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "adapters/control_panel/cpanel/listings.hpp"
#include "adapters/control_panel/cpanel/uapi/user_api.hpp"
#include "core/models/site_paths.hpp"
#include "core/ports/control_panel.hpp"
#include "core/ports/cron_manager.hpp"
#include "core/ports/redirect_rule_generator.hpp"

namespace adapters::control_panel::cpanel {

// The control panel of a cPanel account, reached as the account's own user through the
// command-line tools (no credential) or the web interface (a token or the password).
// Register or Connect chooses the transport and the cron manager; every other operation
// that reaches cPanel needs that first.
//
// Its operations live in one file per group: panel.cpp (transport and cron manager choice,
// registration, connection, cron jobs), certificates.cpp (signing requests, installed
// certificates), validation_files.cpp (domains, validation files under document roots),
// https_redirect.cpp (redirect rule files).
class CPanel : public core::ports::ControlPanel {
 public:
  // `system_cron_tab` is the manager used when cPanel's cron API does not answer.
  CPanel(std::shared_ptr<uapi::UserApiFactory> apiFactory, std::shared_ptr<core::ports::CronManager> system_cron_tab);

  // Chooses the transport from the credential last given.
  void SelectApi();

  util::Status ActivateCertificateForDomain(
      const std::string& domain, std::shared_ptr<const core::models::ActivationChallenge> challenge) override;
  util::Status AddJob(const std::string& schedule, const std::string& command) override;
  util::Status Configure() override;
  util::Status Connect(const std::string& credentials) override;
  util::Result<std::string> CreatePrivateKey() override;
  // Reuses the stored key of the installed certificate, so the modulus stays the same
  // across renewals.
  util::Result<std::string> CreateSingleDomainCSR(
      const std::string& domain,
      std::shared_ptr<const core::models::CertificateSigningRequestProperties> props) override;
  // Removes the challenge's file when it holds exactly the challenge's content.
  util::Status DeactivateCertificateForDomain(
      const std::string& domain, std::shared_ptr<const core::models::ActivationChallenge> challenge) override;
  util::Status DisableRedirect(const std::string& domain) override;
  // Keeps the transport and cron manager: the same panel may be used again.
  util::Status Disconnect() override;
  util::Result<std::string> DocumentRoot(const std::string& domain) override;
  util::Status EnableRedirect(const std::string& domain) override;
  util::Result<std::shared_ptr<const core::models::ControlPanelSSLInfo>> InspectDomainCertificate(
      const std::string& domain) override;
  util::Result<std::string> InstallCertificateOnDomain(const std::string& domain, const std::string& cert,
                                                       const std::string& key, const std::string& chain) override;
  util::Result<std::string> InstallPemOnDomain(const std::string& domain, const std::string& pem) override;
  bool IsConfigured() override;
  util::Result<std::vector<core::models::ControlPanelSSLInfo>> ListInstalledCertificates() override;
  util::Result<std::vector<std::string>> ListJobs() override;
  util::Result<std::vector<std::string>> ListUserDomains() override;
  core::models::SupportedControlPanel Name() override;
  // Reads the rule file but never the network; the document root comes from the domain
  // listing, fetched once per transport.
  util::Result<bool> RedirectInPlace(const std::string& domain) override;
  // Returns the API token to store; an empty token means the command-line tools are used.
  util::Result<std::string> Register(const std::string& credentials) override;
  util::Status Remove() override;
  util::Status RemoveCertificate(const std::string& domain, const std::string& cert, const std::string& chain) override;
  util::Status RemoveJob(const std::string& command) override;
  util::Status RemovePem(const std::string& domain, const std::string& pem) override;
  util::Status TestConnection() override;
  std::string Version() override;

 private:
  void useCli();
  void useWeb();
  util::Status selectCronManager();
  util::Result<uapi::UserAPI*> Transport() const;
  util::Result<core::ports::CronManager*> ActiveCronManager() const;
  // The domain's document root, from its own answer or else the domain listing.
  util::Result<core::models::DocumentRoot> CheckedDocumentRoot(const std::string& domain);
  // Where a redirect rule file of the domain lives.
  util::Result<core::models::RuleFile> RedirectTarget(const std::string& domain);
  util::Status setupHTTPValidation(const std::string& domain, const std::string& location, const std::string& content);
  // The certificate cPanel serves for the domain: from the installed-hosts listing where it
  // gives the per-domain answer, else from the per-domain call.
  util::Result<uapi::records::Certificate> InstalledCertificate(uapi::UserAPI& api, const std::string& domain);
  util::Result<core::models::DocumentRoot> ListedDocumentRoot(uapi::UserAPI& api, const std::string& domain);

  // Account-wide listings, each fetched at most once per transport. The installed hosts are
  // dropped whenever a certificate is installed: a parked domain or alias shares its
  // website's certificate, so an install changes entries of other names too. A failed listing
  // is not asked again; after a few listings, lookups go per domain.
  std::optional<util::Result<InstalledHostsByName>> installed_hosts_;
  static constexpr int kInstalledHostsListingsPerTransport = 4;
  int installed_hosts_listings_ = 0;
  std::optional<util::Result<DocumentRootsByName>> document_roots_;

  std::shared_ptr<uapi::UserAPI> currentApi;
  std::shared_ptr<uapi::UserApiFactory> apiFactory;
  std::string credentials;
  std::shared_ptr<core::ports::CronManager> cronManager;
  std::shared_ptr<core::ports::CronManager> system_cron_tab_;
  std::shared_ptr<core::ports::RedirectRuleGenerator> redirectRuleGenerator;
};

// A new, unconnected panel over the process-wide transport factory and system crontab.
std::shared_ptr<CPanel> New();

}  // namespace adapters::control_panel::cpanel
