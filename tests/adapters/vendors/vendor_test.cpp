#include "adapters/vendors/externalkeelcert/vendor.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <mutex>

#include "adapters/vendors/vendor.hpp"
#include "support/https_server.hpp"
#include "support/log_capture.hpp"
#include "support/tcp_listener.hpp"
#include "util/base64.hpp"

namespace adapters::vendors {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

constexpr const char* kApi = "/api/v1/externalkeelcert/user";
constexpr const char* kCertId = "0f8fad5b-d9cb-469f-a165-70867728950e";
constexpr const char* kCertIdUpper = "0F8FAD5B-D9CB-469F-A165-70867728950E";
constexpr const char* kChallengeId = "7c9e6679-7425-40de-944b-e07fc1f90ae7";

struct Call {
  std::string Path;  // below the API root
  std::string Body;
  std::string Authorization;
  std::string ContentType;
};

struct Answer {
  int Status = 200;
  std::string Body{};
  std::string ErrorCode{};
};

// A stand-in for the provider: answers each path with its scripted answers in turn (the
// last one repeats) and records every call.
class VendorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.Routes().Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mu_);
      const std::string path = req.path.substr(std::string(kApi).size());
      calls_.push_back({path, req.body, Header(req, "Authorization"), Header(req, "Content-Type")});
      Answer answer{404, R"({"message":"no such endpoint"})"};
      if (auto it = answers_.find(path); it != answers_.end() && !it->second.empty()) {
        answer = it->second.front();
        if (it->second.size() > 1) it->second.pop_front();
      }
      res.status = answer.Status;
      if (!answer.ErrorCode.empty()) res.set_header("z-error-code", answer.ErrorCode);
      res.set_content(answer.Body, "application/json");
    });
    server_.Start();
    vendor_ = *MakeVendor(server_.BaseUrl() + kApi + "/");
  }

  static std::string Header(const httplib::Request& req, const char* name) {
    return req.has_header(name) ? req.get_header_value(name) : "(absent)";
  }

  void Script(const std::string& path, Answer answer) {
    std::lock_guard lock(mu_);
    answers_[path].push_back(std::move(answer));
  }

  std::vector<Call> Calls() {
    std::lock_guard lock(mu_);
    return calls_;
  }

  Call Last() {
    auto calls = Calls();
    return calls.empty() ? Call{} : calls.back();
  }

  testing_support::HttpsServer server_;
  std::mutex mu_;
  std::map<std::string, std::deque<Answer>> answers_;
  std::vector<Call> calls_;
  std::shared_ptr<core::ports::Vendor> vendor_;
};

TEST_F(VendorTest, RegisterSendsTheFixedBodyAndKeepsTheRegistrationTokenUntilConnect) {
  Script("/integrations/create", {200, R"({"accessToken":"acc-1","id":")" + std::string(kCertId) + R"("})"});
  Script("/certificates/list", {200, R"({"items":[],"total":0})"});

  auto token = vendor_->Register("reg-1");
  ASSERT_TRUE(token) << token.error().text();
  EXPECT_EQ(*token, "acc-1");
  EXPECT_TRUE(vendor_->IsConfigured());
  const Call registration = Last();
  EXPECT_EQ(registration.Path, "/integrations/create");
  EXPECT_EQ(registration.Body,
            R"({"meta":{"controlPanel":{"name":"cPanel","version":"unknown"},)"
            R"("system":{"family":"unknown","fingerprint":"unknown","os":"unknown"}},"tool":"keelcert-agent"})");
  EXPECT_EQ(registration.Authorization, "Bearer reg-1");
  EXPECT_EQ(registration.ContentType, "application/json");

  ASSERT_TRUE(vendor_->FilterDomainsWithCertificates({"a.example"}));
  EXPECT_EQ(Last().Authorization, "Bearer reg-1");

  ASSERT_TRUE(vendor_->Connect(*token));
  ASSERT_TRUE(vendor_->FilterDomainsWithCertificates({"a.example"}));
  EXPECT_EQ(Last().Authorization, "Bearer acc-1");

  ASSERT_TRUE(vendor_->Connect(""));
  EXPECT_FALSE(vendor_->IsConfigured());
  ASSERT_TRUE(vendor_->FilterDomainsWithCertificates({"a.example"}));
  EXPECT_EQ(Last().Authorization, "(absent)");
}

TEST_F(VendorTest, RegisterFailsUnwrappedAndKeepsNoToken) {
  Script("/integrations/create", {200, R"({"accessToken":"acc-1","id":"not-a-uuid"})"});
  Script("/integrations/create", {401, R"({"message":"token expired"})"});

  auto bad_id = vendor_->Register("reg-1");
  ASSERT_FALSE(bad_id);
  EXPECT_THAT(bad_id.error().text(), StartsWith("request execution failed: "));
  EXPECT_THAT(bad_id.error().text(), HasSubstr("not-a-uuid"));
  EXPECT_FALSE(vendor_->IsConfigured());

  auto rejected = vendor_->Register("reg-1");
  ASSERT_FALSE(rejected);
  EXPECT_EQ(rejected.error().text(), R"(request failed: {"message":"token expired"})");
  EXPECT_FALSE(vendor_->IsConfigured());
}

TEST_F(VendorTest, StatusQueriesOneDomainAndMapsTheFirstItem) {
  Script("/certificates/list",
         {200, R"({"total":2,"items":[)"
               R"({"ID":")" +
                   std::string(kCertIdUpper) +
                   R"(","domains":["example.com"],"issuer":"Test CA",)"
                   R"("installationId":"inst-7","notBefore":"2026-01-02T03:04:05+01:00","serialNumber":"0A",)"
                   R"("modulusSha1":"abc","expires":null,"orderId":null,"unknown":{"x":1}},)"
                   R"({"id":"7c9e6679-7425-40de-944b-e07fc1f90ae7","state":"Certificate Issued"}]})"});

  auto info = vendor_->CheckCertificateStatus("example.com");
  ASSERT_TRUE(info) << info.error().text();
  EXPECT_EQ(Last().Body, R"({"filters":{"order.domains.fqdn":{"$eq":"example.com"}},"skip":null,"take":null})");
  EXPECT_EQ((*info)->Id, kCertId);
  EXPECT_EQ((*info)->InstallationId, "inst-7");
  EXPECT_THAT((*info)->Domains.value(), ElementsAre("example.com"));
  EXPECT_EQ((*info)->Issuer, "Test CA");
  EXPECT_TRUE((*info)->Expires.IsZero());
  EXPECT_EQ((*info)->State, "Order Failed");
  EXPECT_EQ((*info)->NotBefore.Format(), "2026-01-02T03:04:05+01:00");
  EXPECT_EQ((*info)->SerialNumber, "0A");
  EXPECT_EQ((*info)->ModulusSha1, "abc");
}

TEST_F(VendorTest, StatusFailuresCarryTheirTexts) {
  struct Case {
    const char* name;
    Answer answer;
    std::string expected;
    bool exact = true;  // otherwise the start of the text, followed by the decoding failure
  } cases[] = {
      {"total zero",
       {200, R"({"total":0,"items":[{"state":"x"}]})"},
       "failed to get certificate: no certificates found"},
      {"no total", {200, R"({"items":[{"state":"x"}]})"}, "failed to get certificate: no certificates found"},
      {"no items", {200, R"({"total":1})"}, "failed to get certificate: no certificates found"},
      {"expires not RFC 3339",
       {200, R"({"total":1,"items":[{"expires":"2026-01-02 03:04:05"}]})"},
       "failed to get certificate: request execution failed: ",
       false},
      {"total not an integer",
       {200, R"({"total":1.5,"items":[]})"},
       "failed to get certificate: request execution failed: ",
       false},
      {"id not UUID text",
       {200, R"({"total":1,"items":[{"id":"12"}]})"},
       "failed to get certificate: request execution failed: ",
       false},
      {"error code on 200",
       {200, R"({"total":1,"items":[{"state":"x"}]})", "E7"},
       R"(failed to get certificate: request failed: {"total":1,"items":[{"state":"x"}]})"},
      {"server error", {500, ""}, "failed to get certificate: request failed: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    answers_.clear();
    Script("/certificates/list", c.answer);
    auto info = vendor_->CheckCertificateStatus("example.com");
    ASSERT_FALSE(info);
    if (!c.exact) {
      EXPECT_THAT(info.error().text(), StartsWith(c.expected));
      EXPECT_GT(info.error().text().size(), c.expected.size());
    } else {
      EXPECT_EQ(info.error().text(), c.expected);
    }
  }
}

TEST_F(VendorTest, AnswerNestedBeyondReasonIsAFailureOfTheCall) {
  const std::string deep = std::string(200'000, '[') + std::string(200'000, ']');
  testing_support::LogCapture log;
  Script("/certificates/list", {200, deep});
  auto listed = vendor_->FilterDomainsWithCertificates({"a.example"});
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error().text(),
            "failed to list certificates: request execution failed: json: nested deeper than 64 levels");

  answers_.clear();
  Script("/certificates/list", {500, deep});
  auto status = vendor_->CheckCertificateStatus("a.example");
  ASSERT_FALSE(status);
  EXPECT_THAT(status.error().text(), StartsWith("failed to get certificate: request failed: [[[["));
  EXPECT_THAT(log.Text(), Not(HasSubstr("[[[[")));
}

TEST_F(VendorTest, BulkStatusStopsAtTheFirstFailure) {
  Script("/certificates/list", {200, R"({"total":1,"items":[{"state":"Awaiting CSR"}]})"});
  Script("/certificates/list", {500, "boom"});
  auto infos = vendor_->BulkCheckCertificateStatus({"a.example", "b.example", "c.example"});
  ASSERT_FALSE(infos);
  EXPECT_EQ(infos.error().text(), "failed to get certificate: request failed: boom");
  EXPECT_EQ(Calls().size(), 2u);
}

TEST_F(VendorTest, FilterKeepsProviderOrderExactNamesAndSendsNoBody) {
  Script("/certificates/list", {200, R"({"total":2,"items":[{"domains":["c.example","x.example"]},)"
                                     R"({"domains":["a.example","c.example","B.example"]},{"domains":null}]})"});
  auto domains = vendor_->FilterDomainsWithCertificates({"a.example", "b.example", "c.example"});
  ASSERT_TRUE(domains) << domains.error().text();
  EXPECT_THAT(*domains, ElementsAre("c.example", "a.example"));
  EXPECT_EQ(Last().Body, "");
  EXPECT_EQ(Last().ContentType, "(absent)");

  answers_.clear();
  Script("/certificates/list", {200, R"({"total":0})"});
  domains = vendor_->FilterDomainsWithCertificates({"a.example"});
  ASSERT_TRUE(domains);
  EXPECT_TRUE(domains->empty());
}

// An account with a long history: every order as the provider writes it, about 410 bytes each.
std::string OrderList(std::size_t orders, const std::map<std::size_t, std::string>& named) {
  std::string text = R"({"total":)" + std::to_string(orders) + R"(,"items":[)";
  for (std::size_t i = 0; i < orders; ++i) {
    const auto name = named.find(i);
    text += fmt::format(
        R"({}{{"id":"{}","orderId":"{}","domains":["{}","www.{}"],"state":"Issued","issuer":"Test Issuing CA R2",)"
        R"("expires":"2027-03-01T10:00:00Z","notBefore":"2026-12-01T10:00:00Z","serialNumber":"{:040x}",)"
        R"("modulusSha1":"{:040x}","installationId":"inst-{:08}"}})",
        i == 0 ? "" : ",", kCertId, kChallengeId, name != named.end() ? name->second : fmt::format("old-{}.example", i),
        name != named.end() ? name->second : fmt::format("old-{}.example", i), i, i * 7, i);
  }
  return text + "]}";
}

TEST_F(VendorTest, FilterReadsAListOfAHundredThousandOrdersWhileItArrives) {
  const std::string list = OrderList(100'000, {{99'999, "a.example"}, {5, "c.example"}, {50'000, "a.example"}});
  ASSERT_GT(list.size(), 40'000'000u);
  Script("/certificates/list", {200, list});
  auto domains = vendor_->FilterDomainsWithCertificates({"a.example", "b.example", "c.example"});
  ASSERT_TRUE(domains) << domains.error().text();
  EXPECT_THAT(*domains, ElementsAre("c.example", "a.example"));
}

TEST_F(VendorTest, FilterChoosesTheListAsTheWholeAnswerWouldAndReadsEveryOrderStrictly) {
  struct Case {
    const char* name;
    std::string answer;
    std::vector<std::string> matched;
    std::string failure;
  } cases[] = {
      {"exact name first",
       R"({"Items":[{"domains":["a.example"]}],"items":[{"domains":["b.example"]}]})",
       {"b.example"},
       ""},
      {"else the first name in byte order",
       R"({"Items":[{"domains":["b.example"]}],"ITEMS":[{"domains":["a.example"]}]})",
       {"a.example"},
       ""},
      {"a repeated list replaces a broken one",
       R"({"items":[{"domains":5}],"items":[{"domains":["a.example"]}]})",
       {"a.example"},
       ""},
      {"a broken list in another case is not read",
       R"({"items":[{"domains":["a.example"]}],"ITEMS":[7]})",
       {"a.example"},
       ""},
      {"null list", R"({"items":null,"total":0})", {}, ""},
      {"no object", "null", {}, ""},
      {"list replaced by a number",
       R"({"items":[{"domains":["a.example"]}],"items":5})",
       {},
       "json: expected a list, found an integer"},
      {"order of the wrong type", R"({"items":[{"domains":["a.example"]},"x"]})", {}, "object"},
      {"name list of the wrong type", R"({"items":[{"domains":"a.example"}]})", {}, "domains"},
      {"total of the wrong type", R"({"items":[{"domains":["a.example"]}],"total":"1"})", {}, "total"},
      {"an array answer",
       R"([{"domains":["a.example"]}])",
       {},
       "json: expected an object for the answer, found an array"},
      {"an order longer than one megabyte",
       R"({"items":[{"domains":[")" + std::string(1 << 20, 'a') + R"("]}]})",
       {},
       "json: a value longer than 1 MiB at offset 10"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    answers_.clear();
    Script("/certificates/list", {200, c.answer});
    auto domains = vendor_->FilterDomainsWithCertificates({"a.example", "b.example"});
    if (c.failure.empty()) {
      ASSERT_TRUE(domains) << domains.error().text();
      EXPECT_EQ(*domains, c.matched);
    } else {
      ASSERT_FALSE(domains);
      EXPECT_THAT(domains.error().text(), HasSubstr(c.failure));
    }
  }
}

TEST_F(VendorTest, NullElementsOfListsAreEmptyValuesThatMatchNothing) {
  Script("/certificates/list",
         {200, R"({"total":3,"items":[null,{"domains":[null,"a.example",null]},{"domains":[null]}]})"});
  auto domains = vendor_->FilterDomainsWithCertificates({"", "a.example", "b.example"});
  ASSERT_TRUE(domains) << domains.error().text();
  EXPECT_THAT(*domains, ElementsAre("a.example"));

  auto status = vendor_->CheckCertificateStatus("a.example");
  ASSERT_TRUE(status) << status.error().text();
  EXPECT_EQ((*status)->Id, "");
  EXPECT_EQ((*status)->State, "Order Failed");
  EXPECT_TRUE((*status)->Domains && (*status)->Domains->empty());

  Script("/certificates/listChallenges",
         {200, R"({"total":2,"items":[null,{"method":"HTTP","meta":{"filePath":"f","content":"c"}}]})"});
  auto challenges = vendor_->RequestCertificateActivationCodes(kCertId);
  ASSERT_TRUE(challenges) << challenges.error().text();
  ASSERT_EQ(challenges->size(), 2u);
  EXPECT_EQ((*challenges)[0]->Method, "");
  EXPECT_EQ((*challenges)[0]->Label, "");
  EXPECT_EQ((*challenges)[1]->Code, "c");
}

TEST_F(VendorTest, ChallengesAreListedForTheCertificateAndMapped) {
  Script("/certificates/listChallenges",
         {200, R"({"total":2,"items":[{"id":")" + std::string("7C9E6679-7425-40DE-944B-E07FC1F90AE7") +
                   R"(","domain":"example.com","method":"HTTP",)"
                   R"("meta":{"filePath":"/.well-known/pki-validation/x.txt","content":"code-1"}},)"
                   R"({"method":"DNS","meta":{"filePath":"b","content":"code-2"}}]})"});
  auto challenges = vendor_->RequestCertificateActivationCodes(kCertIdUpper);
  ASSERT_TRUE(challenges) << challenges.error().text();
  EXPECT_EQ(Last().Body, R"({"id":")" + std::string(kCertId) + R"("})");
  ASSERT_EQ(challenges->size(), 2u);
  EXPECT_EQ((*challenges)[0]->Id, kChallengeId);
  EXPECT_EQ((*challenges)[0]->Method, "HTTP");
  EXPECT_EQ((*challenges)[0]->Label, "/.well-known/pki-validation/x.txt");
  EXPECT_EQ((*challenges)[0]->Code, "code-1");
  EXPECT_EQ((*challenges)[1]->Id, "");
  EXPECT_EQ((*challenges)[1]->Method, "DNS");

  answers_.clear();
  Script("/certificates/listChallenges", {200, R"({"items":[]})"});
  auto none = vendor_->RequestCertificateActivationCodes(kCertId);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().text(), "failed to list challenges: no challenges found");
}

TEST_F(VendorTest, CertificateCallsSendTheirIdsAndReadTheAnswerStraight) {
  const std::string record = R"({"id":"plain-text-id","state":null,"domains":[],"issuer":"CA"})";
  Script("/certificates/markChallengeInstalled", {200, record});
  Script("/certificates/confirmInstallation", {200, record});
  Script("/certificates/request", {200, record});

  auto confirmed = vendor_->ConfirmCertificateActivationCodesInstalled(kCertId, "");
  ASSERT_TRUE(confirmed) << confirmed.error().text();
  EXPECT_EQ(Last().Body, R"({"id":"00000000-0000-0000-0000-000000000000"})");
  EXPECT_EQ((*confirmed)->Id, "plain-text-id");
  EXPECT_EQ((*confirmed)->State, "");
  EXPECT_EQ((*confirmed)->Issuer, "CA");
  EXPECT_TRUE((*confirmed)->Domains && (*confirmed)->Domains->empty());

  ASSERT_TRUE(vendor_->ConfirmCertificateActivationCodesInstalled(kCertId, kChallengeId));
  EXPECT_EQ(Last().Body, R"({"id":")" + std::string(kChallengeId) + R"("})");

  ASSERT_TRUE(vendor_->ConfirmCertificateInstallation(kCertIdUpper, ""));
  EXPECT_EQ(Last().Body, R"({"id":")" + std::string(kCertId) + R"(","installationId":""})");

  const std::string csr = "-----BEGIN CERTIFICATE REQUEST-----\nMIIB<&>\n-----END CERTIFICATE REQUEST-----\n";
  ASSERT_TRUE(vendor_->RequestCertificate(kCertIdUpper, csr));
  EXPECT_EQ(Last().Body, R"({"content":")" + util::Base64Encode(csr) + R"(","id":")" + kCertId + R"("})");
}

TEST_F(VendorTest, GetPemDecodesTheBundle) {
  const std::string bundle = "-----BEGIN CERTIFICATE-----\nMIIC\n-----END CERTIFICATE-----\n";
  Script("/certificates/readPEMFormatted", {200, R"({"content":")" + util::Base64Encode(bundle) + R"("})"});
  Script("/certificates/readPEMFormatted", {200, R"({"content":"not base64!"})"});
  auto pem = vendor_->GetPEM(kCertId);
  ASSERT_TRUE(pem) << pem.error().text();
  EXPECT_EQ(Last().Body, R"({"id":")" + std::string(kCertId) + R"("})");
  EXPECT_EQ((*pem)->Content, bundle);

  auto undecodable = vendor_->GetPEM(kCertId);
  ASSERT_TRUE(undecodable);
  EXPECT_EQ((*undecodable)->Content, "");
}

TEST_F(VendorTest, EveryOperationWrapsAFailedCallWithItsOwnText) {
  for (const char* path :
       {"/certificates/list", "/certificates/request", "/certificates/readPEMFormatted", "/certificates/listChallenges",
        "/certificates/markChallengeInstalled", "/certificates/confirmInstallation"}) {
    Script(path, {500, " boom \n"});
  }
  struct Case {
    std::string prefix;
    util::Status outcome;
  };
  auto status = [](const auto& result) { return result ? util::Status{} : std::unexpected(result.error()); };
  const Case cases[] = {
      {"failed to get certificate: ", status(vendor_->CheckCertificateStatus("a.example"))},
      {"failed to list certificates: ", status(vendor_->FilterDomainsWithCertificates({"a.example"}))},
      {"failed to request certificate: ", status(vendor_->RequestCertificate(kCertId, "csr"))},
      {"failed to get pem: ", status(vendor_->GetPEM(kCertId))},
      {"failed to list challenges: ", status(vendor_->RequestCertificateActivationCodes(kCertId))},
      {"failed to confirm challenge: ",
       status(vendor_->ConfirmCertificateActivationCodesInstalled(kCertId, kChallengeId))},
      {"failed to confirm installation: ", status(vendor_->ConfirmCertificateInstallation(kCertId, "i"))},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.outcome) << c.prefix;
    EXPECT_EQ(c.outcome.error().text(), c.prefix + "request failed: boom");
    ASSERT_NE(c.outcome.error().cause(), nullptr);
    EXPECT_EQ(c.outcome.error().cause()->text(), "request failed: boom");
  }
}

TEST_F(VendorTest, BaseUrlWithOrWithoutTrailingSlashGivesTheSameRequests) {
  Script("/certificates/list", {200, R"({"total":0})"});
  auto bare = *MakeVendor(server_.BaseUrl() + kApi);
  auto slashed = *MakeVendor(server_.BaseUrl() + kApi + "//");
  ASSERT_TRUE(bare->FilterDomainsWithCertificates({}));
  ASSERT_TRUE(slashed->FilterDomainsWithCertificates({}));
  const auto calls = Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].Path, "/certificates/list");
  EXPECT_EQ(calls[1].Path, "/certificates/list");
}

// A token must never leave in clear: the URL is refused before anything is sent.
TEST(VendorFactory, RefusesProviderUrlsThatAreNotHttpsWithAHost) {
  testing_support::TcpListener listener(/*hang_up=*/true);
  const std::string peer = "127.0.0.1:" + std::to_string(listener.Port());
  for (const std::string& url :
       std::vector<std::string>{peer + "/api/", "http://" + peer + "/api/", "HTTP://" + peer + "/api/",
                                "ftp://" + peer + "/", "https:///api/", "https://", "", "//" + peer + "/api/"}) {
    SCOPED_TRACE(url);
    auto vendor = MakeVendor(url);
    if (vendor) {
      (void)(*vendor)->Register("reg-SECRET-1");
    }
    ASSERT_FALSE(vendor);
    EXPECT_EQ(vendor.error().text(), "refusing provider URL \"" + url + "\": it must be an https:// URL with a host");
  }
  EXPECT_EQ(listener.Received(), "");
  EXPECT_TRUE(MakeVendor("HTTPS://provider.example/api/v1/externalkeelcert/user"));
  EXPECT_TRUE(MakeVendor(KEELCERT_PROVIDER_URL));
}

TEST_F(VendorTest, DebugLogOfRegistrationAndRunHoldsNoToken) {
  const std::string key = "-----BEGIN PRIVATE KEY-----\nKEYMATERIAL0123\n-----END PRIVATE KEY-----\n";
  Script("/integrations/create", {200, R"({"accessToken":"acc-SECRET-9","id":")" + std::string(kCertId) + R"("})"});
  Script("/certificates/list", {200, R"({"total":1,"items":[{"id":")" + std::string(kCertId) +
                                         R"(","domains":["a.example"],"state":"Certificate Issued"}]})"});
  Script("/certificates/readPEMFormatted", {200, R"({"content":")" + util::Base64Encode(key) + R"("})"});

  testing_support::LogCapture log;
  auto token = vendor_->Register("reg-SECRET-8");
  ASSERT_TRUE(token);
  ASSERT_TRUE(vendor_->Connect(*token));
  ASSERT_TRUE(vendor_->FilterDomainsWithCertificates({"a.example"}));
  ASSERT_TRUE(vendor_->CheckCertificateStatus("a.example"));
  ASSERT_TRUE(vendor_->GetPEM(kCertId));

  const std::string text = log.Text();
  EXPECT_THAT(text, HasSubstr("Request: POST /integrations/create"));
  EXPECT_THAT(text, HasSubstr("Request: POST /certificates/readPEMFormatted"));
  for (const std::string& secret : {std::string("reg-SECRET-8"), std::string("acc-SECRET-9"),
                                    std::string("KEYMATERIAL0123"), util::Base64Encode(key)}) {
    EXPECT_THAT(text, Not(HasSubstr(secret)));
  }
}

}  // namespace
}  // namespace adapters::vendors
