#pragma once

// Small builders for the records that pipeline tests feed to the steps.

#include <memory>
#include <string>

#include "core/models/certificate.hpp"
#include "util/instant.hpp"

namespace pipeline_test {

inline std::shared_ptr<const core::models::ProviderSSLInfo> Provider(std::string state, std::string modulus = "",
                                                                     util::Instant expires = {},
                                                                     std::string id = "cert-1") {
  return std::make_shared<const core::models::ProviderSSLInfo>(core::models::ProviderSSLInfo{
      .Id = std::move(id), .Expires = expires, .State = std::move(state), .ModulusSha1 = std::move(modulus)});
}

inline std::shared_ptr<const core::models::ControlPanelSSLInfo> Panel(std::string modulus, util::Instant expires = {}) {
  return std::make_shared<const core::models::ControlPanelSSLInfo>(
      core::models::ControlPanelSSLInfo{.Id = "panel-cert", .Expires = expires, .ModulusSha1 = std::move(modulus)});
}

inline util::Instant At(const char* rfc3339) { return *util::Instant::Parse(rfc3339); }

}  // namespace pipeline_test
