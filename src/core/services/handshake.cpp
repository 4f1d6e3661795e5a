/*
 * Asks the control panel for the account's domains, has the vendor narrow them down, and makes a
 * certificate record holding just the name for each domain that is left. An error from either side
 * ends the handshake and is passed on unchanged.
 */
#include "core/services/handshake.hpp"

#include <string>
#include <utility>

#include "util/format_value.hpp"
#include "util/logger.hpp"

namespace core::services {
namespace {

// The list is logged before the result is examined, so a failure shows as "[]".
void LogDomains(const char* prefix, const util::Result<std::vector<std::string>>& domains) {
  util::log::Debug(prefix + util::FormatList(domains.value_or(std::vector<std::string>{})));
}

}  // namespace

HandshakeService::HandshakeService(std::shared_ptr<ports::Vendor> vendor, std::shared_ptr<ports::ControlPanel> panel)
    : vendor(std::move(vendor)), panel(std::move(panel)) {}

util::Result<std::vector<models::TheCertificate>> HandshakeService::Handshake() {
  auto domains = panel->ListUserDomains();
  LogDomains("Domains from the control panel: ", domains);
  if (!domains) return std::unexpected(domains.error());

  // The panel's list is the input here, so this call must wait until that list is known to be
  // valid.
  auto filtered = vendor->FilterDomainsWithCertificates(*domains);
  LogDomains("Domains from the vendor: ", filtered);
  if (!filtered) return std::unexpected(filtered.error());

  std::vector<models::TheCertificate> certificates;
  certificates.reserve(filtered->size());
  // Moves the names out of the filtered list, which is not read again after this.
  for (auto& domain : *filtered) certificates.push_back(models::TheCertificate{.Domain = std::move(domain)});
  return certificates;
}

std::unique_ptr<HandshakeService> NewHandshakeService(std::shared_ptr<ports::Vendor> vendor,
                                                      std::shared_ptr<ports::ControlPanel> panel) {
  return std::make_unique<HandshakeService>(std::move(vendor), std::move(panel));
}

}  // namespace core::services
