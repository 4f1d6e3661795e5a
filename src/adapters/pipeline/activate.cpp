#include "adapters/pipeline/activate.hpp"

#include <utility>

#include "util/limits.hpp"
#include "util/logger.hpp"

namespace adapters::pipeline {

SetupActivationCodes::SetupActivationCodes(std::shared_ptr<core::ports::Vendor> vendor,
                                           std::shared_ptr<core::ports::ControlPanel> panel)
    : vendor(std::move(vendor)), panel(std::move(panel)) {}

bool SetupActivationCodes::ShouldExecute(const core::models::TheCertificate& certificate) {
  return certificate.VendorCertificateInfo != nullptr &&
         certificate.VendorCertificateInfo->State == core::models::kStateAwaitingChallenges;
}

util::Status SetupActivationCodes::Execute(core::models::TheCertificate& certificate) {
  const std::string& domain = certificate.Domain;
  const std::string certificate_id = certificate.VendorCertificateInfo->Id;
  auto challenges = vendor->RequestCertificateActivationCodes(certificate_id);
  if (!challenges) return std::unexpected(challenges.error());

  // A challenge that fails is passed over; only when none gets through does the step fail.
  // The provider's list is bounded per run, so that one domain cannot keep the run busy for
  // the others; the file of a challenge the provider did not accept is taken back.
  if (challenges->size() > util::limits::kChallengesPerDomain) {
    util::log::Debugf("Trying {} of {} challenges for domain {} in this run", util::limits::kChallengesPerDomain,
                      challenges->size(), domain);
    challenges->resize(util::limits::kChallengesPerDomain);
  }
  for (const auto& challenge : *challenges) {
    util::log::Debug("Setting activation lavel " + challenge->Label + " code " + challenge->Code + " for domain " +
                     domain);
    if (auto published = panel->ActivateCertificateForDomain(domain, challenge); !published) {
      util::log::Debug("Failed to activate certificate for domain " + domain + ": " + published.error().text());
      continue;
    }
    auto confirmed = vendor->ConfirmCertificateActivationCodesInstalled(certificate_id, challenge->Id);
    if (!confirmed) {
      util::log::Debug("Failed to confirm activation codes for domain " + domain + ": " + confirmed.error().text());
      if (auto removed = panel->DeactivateCertificateForDomain(domain, challenge); !removed) {
        util::log::Debug("Failed to remove the validation file for domain " + domain + ": " + removed.error().text());
      }
      continue;
    }
    certificate.VendorCertificateInfo = std::move(*confirmed);
    return {};
  }
  return util::Fail("Failed to activate certificate for domain " + domain);
}

}  // namespace adapters::pipeline
