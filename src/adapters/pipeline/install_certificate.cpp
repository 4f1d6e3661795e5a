#include "adapters/pipeline/install_certificate.hpp"

#include <string>
#include <utility>

#include "util/logger.hpp"
#include "util/mask.hpp"
#include "util/text.hpp"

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
  // The provider reports no digest for an EC key; an empty digest tells nothing, so the
  // certificate itself decides: another serial number (hexadecimal, either case), or a later
  // expiry.
  const bool both_digests = !provider->ModulusSha1.empty() && !installed->ModulusSha1.empty();
  if (both_digests && provider->ModulusSha1 != installed->ModulusSha1) {
    util::log::Debug("Modulus SHA1 is not equal for domain " + domain);
    return true;
  }
  if (!both_digests && !provider->SerialNumber.empty() && !installed->SerialNumber.empty() &&
      !util::EqualsIgnoreCase(provider->SerialNumber, installed->SerialNumber)) {
    util::log::Debug("Serial number is not equal for domain " + domain);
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
