/*
 * Drives the provider simulator through the agent's own Vendor adapter, and through raw posts
 * where the status and headers matter. The walk follows one order for main.test from registration
 * through signing request and HTTP challenge to certificate and renewal. The simulator fetches the
 * challenge from a web server over docroot_, so the order advances only once the test has put the
 * file there. The other test covers bearer checks and failures switched on through the admin
 * endpoints. Each test has its own simulator, because the registration token works only once.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "adapters/vendors/vendor.hpp"
#include "tools/sim_support.hpp"
#include "net/sha1.hpp"

namespace testing_support {
namespace {

constexpr std::int64_t kDay = 86400;

class ProviderSimTest : public ::testing::Test {
 protected:
  // The agent's own provider adapter, registered with the one-time token and connected.
  std::shared_ptr<core::ports::Vendor> RegisteredVendor() {
    auto vendor = *adapters::vendors::MakeVendor(provider_.BaseUrl());
    // A second call in the same test would fail here, since the token is used up by the first.
    auto token = vendor->Register("reg-token-1");
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value; value_or lets the test go on and fail later.
    EXPECT_TRUE(token) << token.error().text();
    access_token_ = token.value_or("");
    EXPECT_TRUE(vendor->Connect(access_token_));
    return vendor;
  }

  // Leaf and chain checked by the openssl command against the sim's root, for `domain`.
  void ExpectChainVerifies(const std::string& bundle, const std::string& domain) {
    const auto certs = SplitCertificates(bundle);
    // A failed assertion here leaves only this helper, not the calling test. The bundle is the
    // leaf followed by the intermediate; the root is not part of it.
    ASSERT_EQ(certs.size(), 2u) << bundle;
    EXPECT_EQ(certs[1], ReadFile(provider_.State() + "/intermediate.pem"));
    WriteFile(work_ / "leaf.pem", certs[0]);
    WriteFile(work_ / "chain.pem", certs[1]);
    // Only the root is a trust anchor. The intermediate is passed as untrusted, so openssl uses it
    // to build the path but still checks its signature against the root.
    EXPECT_EQ(
        RunChecked({"openssl", "verify", "-CAfile", provider_.State() + "/root.pem", "-untrusted", work_ / "chain.pem",
                    "-purpose", "sslserver", "-verify_hostname", domain, work_ / "leaf.pem"}),
        work_ / "leaf.pem" + ": OK\n");
  }

  // Keeps the line break that openssl prints, so callers add one to the serial they compare.
  std::string SerialOf(const std::string& cert) {
    return RunChecked({"openssl", "x509", "-noout", "-serial"}, cert).substr(std::string("serial=").size());
  }

  TempDir work_;
  TempDir docroot_;
  WebRoot site_{docroot_.path()};
  // Needs the address of site_, which in turn needs docroot_, so these members must stay in this
  // order.
  ProviderSim provider_{{"main.test"}, site_.Address()};
  std::string access_token_;
};

struct RequestKey {
  const char* Name;
  std::vector<std::string> NewKey;  // the openssl req arguments that make the request's key
};

// Test names and failure messages name the case, not its bytes.
void PrintTo(const RequestKey& k, std::ostream* out) { *out << k.Name; }

// Runs the same walk once for each way of making the key.
class ProviderSimWalkTest : public ProviderSimTest, public ::testing::WithParamInterface<RequestKey> {};

// Issues for RSA and EC requests alike; the digest is over the key text the panel reports.
TEST_P(ProviderSimWalkTest, WalksAnOrderFromSigningRequestToInstalledRenewal) {
  // The wrong token is tried first, so the refusal must leave the real one usable for
  // RegisteredVendor.
  auto refused = (*adapters::vendors::MakeVendor(provider_.BaseUrl()))->Register("not-a-token");
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().text().starts_with("request failed: ")) << refused.error().text();
  auto vendor = RegisteredVendor();
  auto reused = (*adapters::vendors::MakeVendor(provider_.BaseUrl()))->Register("reg-token-1");
  EXPECT_FALSE(reused) << "a registration token works only once";

  // The unfiltered listing (no body) and the per-domain status query.
  EXPECT_EQ(vendor->FilterDomainsWithCertificates({"other.test", "main.test"}).value_or(std::vector<std::string>{}),
            std::vector<std::string>{"main.test"});
  EXPECT_FALSE(vendor->CheckCertificateStatus("other.test"));
  auto order = vendor->CheckCertificateStatus("main.test");
  ASSERT_TRUE(order) << order.error().text();
  EXPECT_EQ((*order)->State, "Awaiting CSR");
  // Before a signing request there is no key to digest and no certificate to expire, so both are
  // empty.
  EXPECT_TRUE((*order)->ModulusSha1.empty());
  EXPECT_TRUE((*order)->Expires.IsZero());
  const std::string id = (*order)->Id;

  // Put together in three parts so that the key type's own options fall between the common ones.
  // The command writes its results to files, which are read back below.
  std::vector<std::string> make_request = {"openssl", "req", "-new"};
  make_request.insert(make_request.end(), GetParam().NewKey.begin(), GetParam().NewKey.end());
  make_request.insert(make_request.end(),
                      {"-nodes", "-subj", "/CN=main.test", "-addext", "subjectAltName=DNS:main.test", "-keyout",
                       work_ / "key.pem", "-out", work_ / "req.csr"});
  RunChecked(make_request);
  const std::string key = ReadFile(work_ / "key.pem");
  auto requested = vendor->RequestCertificate(id, ReadFile(work_ / "req.csr"));
  ASSERT_TRUE(requested) << requested.error().text();
  EXPECT_EQ((*requested)->State, "Awaiting Challenges Installation");

  auto challenges = vendor->RequestCertificateActivationCodes(id);
  ASSERT_TRUE(challenges) << challenges.error().text();
  ASSERT_EQ(challenges->size(), 1u);
  // A reference to an object that challenges holds, so challenges has to stay alive while it is
  // used.
  const auto& challenge = *challenges->front();
  EXPECT_EQ(challenge.Method, "HTTP");

  // Marked before the file is served: the fetch fails and the order waits.
  auto early = vendor->ConfirmCertificateActivationCodesInstalled(id, challenge.Id);
  // The call itself succeeds; the failed fetch shows only in the unchanged state.
  ASSERT_TRUE(early) << early.error().text();
  EXPECT_EQ((*early)->State, "Awaiting Challenges Installation");
  const std::filesystem::path file = docroot_.path() + "/" + challenge.Label;
  std::filesystem::create_directories(file.parent_path());
  WriteFile(file, challenge.Code);
  // No second confirmation is sent: asking for the status makes the simulator fetch the file again
  // and issue.
  auto issued = vendor->CheckCertificateStatus("main.test");
  ASSERT_TRUE(issued) << issued.error().text();
  EXPECT_EQ((*issued)->State, "Certificate Issued");
  for (const auto& host : site_.HostsAsked()) EXPECT_EQ(host, "main.test");
  // One fetch came from the early confirmation and one from the status check. Both named main.test
  // as the host, although the site is reached by its own address.
  EXPECT_EQ(site_.HostsAsked().size(), 2u);

  // The agent compares this digest with the SHA-1 of the panel's modulus or EC point text.
  EXPECT_EQ((*issued)->ModulusSha1, net::Sha1Hex(KeyIdentityOfPem(key)));
  // Both ends are in Unix seconds: 30 * 86400 + 60 = 2592060.
  EXPECT_EQ((*issued)->Expires.UnixSeconds() - (*issued)->NotBefore.UnixSeconds(), 30 * kDay + 60);
  EXPECT_EQ((*issued)->Issuer, "Provider Sim Intermediate");
  auto pem = vendor->GetPEM(id);
  ASSERT_TRUE(pem) << pem.error().text();
  ExpectChainVerifies((*pem)->Bytes(), "main.test");
  const std::string leaf = SplitCertificates((*pem)->Bytes()).at(0);
  EXPECT_EQ(KeyIdentityOfPem(leaf), KeyIdentityOfPem(key));
  EXPECT_EQ((*issued)->SerialNumber + "\n", SerialOf(leaf));

  auto confirmed = vendor->ConfirmCertificateInstallation(id, "inst-1");
  ASSERT_TRUE(confirmed) << confirmed.error().text();
  EXPECT_EQ((*confirmed)->InstallationId, "inst-1");
  // The agent's notice after an installation names no challenge (nil id): refused, nothing changes.
  EXPECT_FALSE(vendor->ConfirmCertificateActivationCodesInstalled(id, ""));

  // Renewal needs no new request or challenge. The order keeps its id and key, so the digest stays
  // the same, while the serial changes and the expiry moves by exactly one day, 86400 seconds.
  provider_.Admin("/__admin/renew", {{"domain", "main.test"}});
  auto renewed = vendor->CheckCertificateStatus("main.test");
  ASSERT_TRUE(renewed) << renewed.error().text();
  EXPECT_EQ((*renewed)->State, "Certificate Issued");
  EXPECT_EQ((*renewed)->ModulusSha1, (*issued)->ModulusSha1);
  EXPECT_EQ((*renewed)->Expires.UnixSeconds(), (*issued)->Expires.UnixSeconds() + kDay);
  EXPECT_NE((*renewed)->SerialNumber, (*issued)->SerialNumber);
  auto renewed_pem = vendor->GetPEM(id);
  ASSERT_TRUE(renewed_pem);
  ExpectChainVerifies((*renewed_pem)->Bytes(), "main.test");
  EXPECT_EQ(KeyIdentityOfPem(SplitCertificates((*renewed_pem)->Bytes()).at(0)), KeyIdentityOfPem(key));

  const std::string requests = ReadFile(provider_.State() + "/requests.jsonl");
  // Finding a known path proves that requests are being logged; without it, the two checks that no
  // token appears in the log would pass on an empty file.
  EXPECT_NE(requests.find("/certificates/confirmInstallation"), std::string::npos);
  EXPECT_EQ(requests.find(access_token_), std::string::npos);
  EXPECT_EQ(requests.find("reg-token-1"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    KeyTypes, ProviderSimWalkTest,
    ::testing::Values(RequestKey{"Rsa", {"-newkey", "rsa:2048"}},
                      RequestKey{"EcP256", {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1"}},
                      RequestKey{"EcP384", {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:secp384r1"}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ProviderSimTest, RefusesWrongBearersAndAnswersInjectedFailures) {
  const std::string registration = R"({"meta":{},"tool":"keelcert-agent"})";
  auto created = provider_.Post("/integrations/create", "reg-token-1", registration);
  ASSERT_TRUE(created && created->status == 200);
  const std::string token = nlohmann::json::parse(created->body)["accessToken"];

  // The two kinds of token are not interchangeable: the registration token cannot list, the access
  // token cannot register, and the registration token is already spent by the time it is tried
  // again.
  const struct {
    std::string Endpoint, Bearer;
  } unauthorized[] = {{"/certificates/list", ""},
                      {"/certificates/list", "reg-token-1"},
                      {"/certificates/list", token + "x"},
                      {"/integrations/create", token},
                      {"/integrations/create", "reg-token-1"}};
  for (const auto& c : unauthorized) {
    auto res = provider_.Post(c.Endpoint, c.Bearer, c.Endpoint == "/integrations/create" ? registration : "");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 401) << c.Endpoint << " with " << c.Bearer;
  }

  // Each case is followed by two list calls. With times set to 1 only the first fails, so 503 is
  // followed by 200; without times the failure stays, so 429 comes twice. An asterisk matches this
  // endpoint, a failure set for another endpoint leaves it alone, and zErrorCode adds the header
  // while the status stays 200.
  const struct {
    nlohmann::json Failure;
    int Status;
    std::string ErrorCode;
    int StatusAfterwards;
  } cases[] = {
      {{{"endpoint", "/certificates/list"}, {"status", 503}, {"times", 1}}, 503, "", 200},
      {{{"endpoint", "*"}, {"status", 500}, {"times", 1}}, 500, "", 200},
      {{{"endpoint", "/certificates/list"}, {"zErrorCode", "E1001"}, {"times", 1}}, 200, "E1001", 200},
      {{{"endpoint", "/certificates/list"}, {"status", 429}}, 429, "", 429},
      {{{"endpoint", "/certificates/readPEMFormatted"}, {"status", 502}}, 200, "", 200},
  };
  for (const auto& c : cases) {
    provider_.Admin("/__admin/fail", c.Failure);
    auto first = provider_.Post("/certificates/list", token, "");
    auto second = provider_.Post("/certificates/list", token, "");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->status, c.Status) << c.Failure.dump();
    EXPECT_EQ(first->get_header_value("z-error-code"), c.ErrorCode) << c.Failure.dump();
    EXPECT_EQ(second->status, c.StatusAfterwards) << c.Failure.dump();
    EXPECT_FALSE(second->has_header("z-error-code")) << c.Failure.dump();
    // Failures without a count last until cleared, so the 429 case would otherwise spill into the
    // next one.
    provider_.Admin("/__admin/fail/clear", nlohmann::json::object());
  }

  // The agent treats a 200 carrying the header as a failure.
  auto vendor = *adapters::vendors::MakeVendor(provider_.BaseUrl());
  ASSERT_TRUE(vendor->Connect(token));
  // Limited to one use, so the last call shows that the same adapter works again after a failure.
  provider_.Admin("/__admin/fail", {{"endpoint", "/certificates/list"}, {"zErrorCode", "E1001"}, {"times", 1}});
  auto failed = vendor->CheckCertificateStatus("main.test");
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().text().find("request failed: "), std::string::npos) << failed.error().text();
  EXPECT_TRUE(vendor->CheckCertificateStatus("main.test"));
}

}  // namespace
}  // namespace testing_support
