#include "adapters/pipeline/install_certificate.hpp"

#include <string>
#include <utility>

#include "util/logger.hpp"
#include "util/mask.hpp"

namespace adapters::pipeline {

PoolAndInstallCertificate::PoolAndInstallCertificate(std::shared_ptr<core::ports::Vendor> vendor,
                                                     std::shared_ptr<core::ports::ControlPanel> panel)
    : vendor(std::move(vendor)), panel(std::move(panel)) {}

bool PoolAndInstallCertificate::ShouldExecute(const core::models::TheCertificate& certificate) {
  const std::string& domain = certificate.Domain;
  const auto& provider = certificate.VendorCertificateInfo;
  if (provider == nullptr) {
    util::log::Debug("Vendor Certificate Info is nil for domain " + domain);
    return false;
  }
  if (provider->State != core::models::kStateCertificateIssued) {
    util::log::Debug("Vendor Certificate State is " + provider->State + " for domain " + domain);
    return false;
  }
  const auto& installed = certificate.ControlPanelCertificateInfo;
  if (installed == nullptr) return true;

  util::log::Debug("Control Panel Certificate Exist " + domain);
  if (provider->ModulusSha1 != installed->ModulusSha1) {
    util::log::Debug("Modulus SHA1 is not equal for domain " + domain);
    return true;
  }
  if (provider->Expires > installed->Expires) {
    util::log::Debug("Vendor Certificate expires after Control Panel Certificate for domain " + domain);
    return true;
  }
  util::log::Debug("Control Panel Certificate is up to date for domain " + domain);
  return false;
}

util::Status PoolAndInstallCertificate::Execute(core::models::TheCertificate& certificate) {
  const std::string& domain = certificate.Domain;
  const std::string certificate_id = certificate.VendorCertificateInfo->Id;
  util::log::Debug("Installing certificate for domain " + domain);

  auto pem = vendor->GetPEM(certificate_id);
  if (!pem) {
    util::log::Error("Error getting PEM for domain " + domain + ": " + pem.error().text());
    return std::unexpected(pem.error());
  }
  util::log::Debug("PEM for domain " + domain + ": &{" + util::MaskPrivateKeyBlocks((*pem)->Content) + "}");

  auto installed = panel->InstallPemOnDomain(domain, (*pem)->Bytes());
  if (!installed) {
    util::log::Error("Error installing PEM for domain " + domain + ": " + installed.error().text());
    return std::unexpected(installed.error());
  }
  util::log::Debug("Certificate installed for domain " + domain);

  // Telling the provider is a courtesy: its answer never changes the outcome.
  (void)vendor->ConfirmCertificateInstallation(certificate_id, *installed);
  return {};
}

}  // namespace adapters::pipeline
