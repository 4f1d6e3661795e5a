#include <gtest/gtest.h>

#include <filesystem>

#include "adapters/control_panel/cpanel/uapi/records/keys_and_certificates.hpp"
#include "adapters/vendors/vendor.hpp"
#include "tools/sim_support.hpp"
#include "net/sha1.hpp"

namespace testing_support {
namespace {

namespace records = adapters::control_panel::cpanel::uapi::records;

struct AccountKeyType {
  const char* Name;
  nlohmann::json Settings;  // added to account.json
};

// Test names and failure messages name the case, not its bytes.
void PrintTo(const AccountKeyType& k, std::ostream* out) { *out << k.Name; }

class StandInsTogetherTest : public ::testing::TestWithParam<AccountKeyType> {};

// The panel makes the key (of the account's default type) and request, the provider validates
// through the served document root (behind the redirect to HTTPS that another domain's rules put
// in force, served with a certificate nobody trusts) and issues, the panel installs: both sides
// then name the same key the way the agent compares them.
TEST_P(StandInsTogetherTest, PanelAndProviderAgreeOnTheInstalledKey) {
  PanelAccount account(GetParam().Settings);
  const std::string docroot = account.Home() + "/addon";
  HttpsServer tls_site(/*trust_ca=*/false);
  tls_site.Routes().set_mount_point("/", docroot);
  tls_site.Start();
  WebRoot site(docroot, tls_site.BaseUrl());
  ProviderSim provider({"addon.test"}, site.Address());
  auto vendor = *adapters::vendors::MakeVendor(provider.BaseUrl());
  auto token = vendor->Register("reg-token-1");
  ASSERT_TRUE(token) << token.error().text();
  ASSERT_TRUE(vendor->Connect(*token));

  auto order = vendor->CheckCertificateStatus("addon.test");
  ASSERT_TRUE(order) << order.error().text();
  const std::string id = (*order)->Id;
  const auto request = account.MakeKeyAndCsr("addon.test");
  ASSERT_TRUE(vendor->RequestCertificate(id, request["csr"]["text"]));
  auto challenges = vendor->RequestCertificateActivationCodes(id);
  ASSERT_TRUE(challenges && challenges->size() == 1);
  const auto& challenge = *challenges->front();
  const std::filesystem::path file = docroot + "/" + challenge.Label;
  std::filesystem::create_directories(file.parent_path());
  account.Uapi({"Fileman", "save_file_content", "dir=" + file.parent_path().string(),
                "file=" + file.filename().string(), "content=" + util::FormEncode(challenge.Code)});
  ASSERT_TRUE(vendor->ConfirmCertificateActivationCodesInstalled(id, challenge.Id));
  auto issued = vendor->CheckCertificateStatus("addon.test");
  ASSERT_TRUE(issued) << issued.error().text();
  ASSERT_EQ((*issued)->State, "Certificate Issued");
  EXPECT_EQ(site.HostsAsked(), std::vector<std::string>{"addon.test"});
  EXPECT_EQ(tls_site.AcceptedConnections(), 1);

  // The bundle carries no key: the panel takes its stored key of the pair.
  auto pem = vendor->GetPEM(id);
  ASSERT_TRUE(pem) << pem.error().text();
  const auto certs = SplitCertificates((*pem)->Bytes());
  ASSERT_EQ(certs.size(), 2u);
  const auto installed = account.Uapi({"SSL", "install_ssl", "domain=addon.test", "cert=" + util::FormEncode(certs[0]),
                                       "key=", "cabundle=" + util::FormEncode(certs[1])});
  EXPECT_EQ(installed["key_id"], request["key"]["id"]);

  // The key text the panel reports, the modulus or else the EC point, is the one the provider's
  // digest is taken over.
  const auto host = account.Uapi({"SSL", "installed_host", "domain=addon.test"});
  const auto& reported = host["certificate"];
  const std::string key_text = reported["modulus"].is_string() ? reported["modulus"] : reported["ecdsa_public"];
  EXPECT_EQ(key_text, KeyIdentityOfPem(request["key"]["text"]));
  EXPECT_EQ(net::Sha1Hex(key_text), (*issued)->ModulusSha1);

  records::CertificateDetails details;
  ASSERT_TRUE(records::Decode(host, details));
  EXPECT_EQ(details.Certificate.GetModulusSha1(), (*issued)->ModulusSha1);
  // Equal expiry: the agent finds the panel up to date.
  EXPECT_EQ(details.Certificate.GetNotAfterTime(), (*issued)->Expires);

  // A renewal keeps the key and expires later, so the agent installs it.
  provider.Admin("/__admin/renew", {{"domain", "addon.test"}});
  auto renewed = vendor->CheckCertificateStatus("addon.test");
  ASSERT_TRUE(renewed);
  EXPECT_EQ((*renewed)->ModulusSha1, details.Certificate.GetModulusSha1());
  EXPECT_GT((*renewed)->Expires, details.Certificate.GetNotAfterTime());
}

INSTANTIATE_TEST_SUITE_P(KeyTypes, StandInsTogetherTest,
                         ::testing::Values(AccountKeyType{"RsaByDefault", nlohmann::json::object()},
                                           AccountKeyType{"EcP256", {{"ssl_default_key_type", "ecdsa-prime256v1"}}}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace testing_support
