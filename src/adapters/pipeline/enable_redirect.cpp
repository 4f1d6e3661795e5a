#include "adapters/pipeline/enable_redirect.hpp"

#include <utility>

#include "net/redirect_probe.hpp"
#include "util/logger.hpp"

namespace adapters::pipeline {

RedirectProbe NetworkRedirectProbe() {
  return [](const std::string& domain) { return net::NeedRedirect(domain); };
}

EnableHTTPSRedirect::EnableHTTPSRedirect(std::shared_ptr<core::ports::ControlPanel> panel, RedirectProbe probe)
    : panel(std::move(panel)), probe_(std::move(probe)) {}

bool EnableHTTPSRedirect::ShouldExecute(const core::models::TheCertificate& certificate) {
  // With the rule in place the step would write nothing whatever the probe said, so the
  // probe's request is spared. Any doubt (the file unreadable, no document root) probes.
  if (auto in_place = panel->RedirectInPlace(certificate.Domain); in_place && *in_place) {
    util::log::Debugf("Redirect rule already in place for domain {}", certificate.Domain);
    return false;
  }
  auto needed = probe_(certificate.Domain);
  if (!needed) {
    util::log::Error("Error while checking if domain needs redirect: " + needed.error().text());
    return false;
  }
  return *needed;
}

util::Status EnableHTTPSRedirect::Execute(core::models::TheCertificate& certificate) {
  return panel->EnableRedirect(certificate.Domain);
}

}  // namespace adapters::pipeline
