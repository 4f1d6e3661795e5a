#pragma once

#include <memory>
#include <string>

#include "core/models/ssl_info.hpp"

namespace core::models {

// The per-domain working record. Steps replace the references, never edit what they point to.
struct TheCertificate {
  std::string Domain{};
  std::shared_ptr<const ControlPanelSSLInfo> ControlPanelCertificateInfo{};
  std::shared_ptr<const ProviderSSLInfo> VendorCertificateInfo{};
};

// One domain-control validation challenge issued by the provider.
struct ActivationChallenge {
  std::string Id{};
  ActivationMethod Method{};
  // For "HTTP": the file path relative to the document root; a leading "/" is allowed.
  std::string Label{};
  std::string Code{};
};

struct CertificateSigningRequestProperties {
  std::string Country{};
  std::string Locality{};
  std::string Organization{};
  std::string StateOrProvince{};
};

// A certificate bundle as the provider delivers it: certificate, chain, maybe a key.
struct PEM {
  std::string Content{};

  // The content without surrounding white space; inner line breaks stay.
  std::string Bytes() const;
};

struct Domain {
  std::string FQDN{};
  std::string DocumentRoot{};
  std::shared_ptr<const ControlPanelSSLInfo> SSL{};
};

std::shared_ptr<Domain> NewDomain(std::string fqdn, std::string docroot,
                                  std::shared_ptr<const ControlPanelSSLInfo> ssl);

}  // namespace core::models
