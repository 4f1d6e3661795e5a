#include "adapters/pipeline/install_certificate.hpp"

#include <string>
#include <string_view>
#include <utility>

#include "util/logger.hpp"

namespace adapters::pipeline {
namespace {

// The bundle may carry a private key, which must never reach the log; the certificates may.
// A key block whose end marker is missing is masked to the end of the text.
std::string MaskPrivateKeys(std::string_view text) {
  constexpr std::string_view kBegin = "-----BEGIN ";
  constexpr std::string_view kEnd = "-----END ";
  constexpr std::string_view kDashes = "-----";
  std::string out;
  std::size_t pos = 0;
  while (true) {
    const std::size_t begin = text.find(kBegin, pos);
    if (begin == std::string_view::npos) break;
    const std::size_t label_at = begin + kBegin.size();
    const std::size_t label_end = text.find(kDashes, label_at);
    const std::string_view label =
        text.substr(label_at, label_end == std::string_view::npos ? label_end : label_end - label_at);
    if (label.find("PRIVATE KEY") == std::string_view::npos) {
      out.append(text.substr(pos, label_at - pos));
      pos = label_at;
      continue;
    }
    // A marker that does not close on its own line is no marker: mask from its label on.
    const bool closed = label_end != std::string_view::npos && label.find('\n') == std::string_view::npos;
    const std::size_t body_at = closed ? label_end + kDashes.size() : label_at;
    out.append(text.substr(pos, body_at - pos));
    out.append("[masked]");
    pos = text.find(kEnd, body_at);
    if (pos == std::string_view::npos) return out;
  }
  out.append(text.substr(pos));
  return out;
}

}  // namespace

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
  util::log::Debug("PEM for domain " + domain + ": &{" + MaskPrivateKeys((*pem)->Content) + "}");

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
