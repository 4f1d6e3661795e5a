#include "adapters/vendors/vendor.hpp"

#include "adapters/connector/connector.hpp"
#include "adapters/vendors/externalkeelcert/vendor.hpp"
#include "net/url.hpp"
#include "util/text.hpp"

namespace adapters::vendors {
namespace {

// The provider's tokens travel in a header of every call, so the provider is reached over
// TLS or not at all; a URL without a scheme would otherwise go out as plain http.
util::Status CheckProviderUrl(const std::string& url) {
  constexpr std::string_view kScheme = "https://";
  // The library would read "https:///x" as the host x; the text must name its host itself.
  const bool names_host = util::EqualsIgnoreCase(url.substr(0, kScheme.size()), kScheme) &&
                          url.find_first_of("/?#", kScheme.size()) != kScheme.size();
  const auto origin = net::OriginOf(url);
  if (names_host && origin && origin->Scheme == "https") return {};
  return util::Fail("refusing provider URL " + util::Quote(net::UrlForLog(url)) +
                    ": it must be an https:// URL with a host");
}

}  // namespace

util::Result<std::shared_ptr<core::ports::Vendor>> MakeVendor(const std::string& url, const connector::Limits& limits) {
  if (auto checked = CheckProviderUrl(url); !checked) return std::unexpected(checked.error());
  auto connector = connector::NewHTTPConnector(true);
  connector->SetBaseURL(url);
  connector->SetLimits(limits);
  return externalkeelcert::New(std::move(connector));
}

}  // namespace adapters::vendors
