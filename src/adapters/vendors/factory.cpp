#include "adapters/vendors/factory.hpp"

#include "adapters/connector/connector.hpp"
#include "adapters/vendors/externalkeelcert/vendor.hpp"

namespace adapters::vendors {

util::Result<std::shared_ptr<core::ports::Vendor>> MakeVendor(const std::string& url) {
  auto connector = connector::NewHTTPConnector(true);
  connector->SetBaseURL(url);
  return externalkeelcert::New(std::move(connector));
}

}  // namespace adapters::vendors
