#include "core/models/certificate.hpp"

#include <utility>

#include "util/text.hpp"

namespace core::models {
std::string PEM::Bytes() const { return util::TrimUnicodeSpace(Content); }

std::shared_ptr<Domain> NewDomain(std::string fqdn, std::string docroot,
                                  std::shared_ptr<const ControlPanelSSLInfo> ssl) {
  return std::make_shared<Domain>(Domain{std::move(fqdn), std::move(docroot), std::move(ssl)});
}

}  // namespace core::models
