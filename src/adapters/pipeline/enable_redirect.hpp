#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/ports/control_panel.hpp"
#include "core/ports/lifecycle.hpp"
#include "util/err.hpp"

namespace adapters::pipeline {

// Answers whether a plain-HTTP request for the domain does not end on HTTPS.
using RedirectProbe = std::function<util::Result<bool>(const std::string& domain)>;

// The real probe over the network.
RedirectProbe NetworkRedirectProbe();

// Has the panel add the redirect-to-HTTPS rule whenever the domain is still served over
// plain HTTP, whatever stage its certificate is in. A probe failure only skips the step, and
// a domain whose rule is in place already is not probed.
class EnableHTTPSRedirect : public core::ports::CertificateLifecycleStep {
 public:
  explicit EnableHTTPSRedirect(std::shared_ptr<core::ports::ControlPanel> panel,
                               RedirectProbe probe = NetworkRedirectProbe());

  util::Status Execute(core::models::TheCertificate& certificate) override;
  bool ShouldExecute(const core::models::TheCertificate& certificate) override;

 private:
  std::shared_ptr<core::ports::ControlPanel> panel;
  RedirectProbe probe_;
};

}  // namespace adapters::pipeline
