#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "adapters/control_panel/cpanel/panel.hpp"
#include "support/panel_certificate_info.hpp"
#include "support/trusted_roots.hpp"
#include "support/tools_api_factory.hpp"
#include "tools/sim_support.hpp"
#include "net/sha1.hpp"

namespace testing_support {
namespace {

namespace cpanel = adapters::control_panel::cpanel;
namespace records = cpanel::uapi::records;

// How often the tools were asked for `call` ("SSL::installed_hosts"), from the stand-in's log.
long CallsOf(const PanelAccount& account, const std::string& call) {
  std::istringstream log(ReadFile(account.State() + "/calls.log"));
  long count = 0;
  for (std::string line; std::getline(log, line);) {
    if (line.find(" " + call + " ") != std::string::npos) ++count;
  }
  return count;
}

// What the per-domain call answers, the way the panel maps it.
core::models::ControlPanelSSLInfo PerDomain(const PanelAccount& account, const std::string& domain) {
  records::CertificateDetails details;
  EXPECT_TRUE(records::Decode(account.Uapi({"SSL", "installed_host", "domain=" + domain}), details));
  return MappedCertificate(details.Certificate);
}

// The panel over the stand-in's tools: every domain read from one listing gives what the
// per-domain call gives, and an install makes the alias read afterwards see the new
// certificate of its website.
TEST(PanelListingThroughStandIn, OneListingPerRunAndFreshAfterAnInstall) {
  PanelAccount account;
  TempDir ca_dir;
  TestAuthority authority(ca_dir);
  const TrustedRoots trust(authority.Pem());
  const auto addon = account.MakeKeyAndCsr("addon.test");
  account.Uapi({"SSL", "install_ssl", "domain=addon.test",
                "cert=" + util::FormEncode(authority.Sign(addon["csr"]["text"])), "cabundle="});
  const auto main = account.MakeKeyAndCsr("main.test");

  cpanel::CPanel panel(std::make_shared<ToolsApiFactory>(account.Path("bin/cpapi2"), account.Path("bin/uapi")),
                       nullptr);
  ASSERT_TRUE(panel.Connect(""));
  const std::vector<std::string> domains{"main.test", "addon.test", "parked.test", "sub.main.test"};
  std::vector<core::models::ControlPanelSSLInfo> listed;
  for (const auto& domain : domains) {
    auto info = panel.InspectDomainCertificate(domain);
    ASSERT_TRUE(info) << domain << ": " << info.error().text();
    listed.push_back(**info);
  }
  EXPECT_EQ(CallsOf(account, "SSL::installed_hosts"), 1);
  EXPECT_EQ(CallsOf(account, "SSL::installed_host"), 0);
  for (std::size_t i = 0; i < domains.size(); ++i) {
    SCOPED_TRACE(domains[i]);
    ExpectSameInfo(listed[i], PerDomain(account, domains[i]));
  }
  EXPECT_EQ(listed[1].ModulusSha1, net::Sha1Hex(addon["key"]["modulus"].get<std::string>()));
  EXPECT_EQ(listed[2].Id, "");

  // Installed on the main domain mid-run: its alias, read next, is served the new certificate.
  auto installed = panel.InstallPemOnDomain("main.test", authority.Sign(main["csr"]["text"]) + authority.Pem());
  ASSERT_TRUE(installed) << installed.error().text();
  auto parked = panel.InspectDomainCertificate("parked.test");
  ASSERT_TRUE(parked) << parked.error().text();
  EXPECT_EQ((*parked)->Id, *installed);
  EXPECT_EQ((*parked)->ModulusSha1, net::Sha1Hex(main["key"]["modulus"].get<std::string>()));
  ExpectSameInfo(**parked, PerDomain(account, "parked.test"));
  EXPECT_EQ(CallsOf(account, "SSL::installed_hosts"), 2);
}

}  // namespace
}  // namespace testing_support
