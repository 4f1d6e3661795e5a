#include <gtest/gtest.h>

#include "adapters/control_panel/cpanel/uapi/records/cron_job.hpp"
#include "adapters/control_panel/cpanel/uapi/records/domain_data.hpp"
#include "adapters/control_panel/cpanel/uapi/records/keys_and_certificates.hpp"
#include "adapters/control_panel/cpanel/uapi/records/user_information.hpp"
#include "net/sha1.hpp"

namespace adapters::control_panel::cpanel::uapi::records {
namespace {

TEST(CronJob, NewJobNeedsExactlyFiveSingleSpacedFields) {
  auto job = NewJob("30 * * * *", "/opt/tool cron");
  ASSERT_TRUE(job);
  EXPECT_EQ(job->Minute, "30");
  EXPECT_EQ(job->Weekday, "*");
  EXPECT_EQ(job->LineKey, "");
  EXPECT_EQ(job->Line, 0);
  EXPECT_EQ(job->String(), "30 * * * * /opt/tool cron");

  for (const char* bad : {"30  * * * *", "", "30 * * *", "30 * * * * *", " 30 * * * *"}) {
    SCOPED_TRACE(bad);
    auto failed = NewJob(bad, "cmd");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text(), std::string("invalid cron expression, expected 5 parts: ") + bad);
  }
}

TEST(CronJob, AsApiExpressionFormEncodesEveryValue) {
  CronJob job = *NewJob("30 * * * *", "/opt/tool cron");
  job.LineKey = "9";
  EXPECT_EQ(job.AsApiExpression(), (std::vector<std::string>{"minute=30", "hour=%2A", "day=%2A", "month=%2A",
                                                             "weekday=%2A", "command=%2Fopt%2Ftool+cron"}));
}

TEST(DomainDataList, AllDomainsKeepsGroupOrderAndAnEmptyMainDomain) {
  DomainDataList list;
  ASSERT_TRUE(DecodeText(R"({"sub_domains":["s1","s2"],"parked_domains":["p"],"addon_domains":["a2","a1"],
                             "main_domain":"m"})",
                         list));
  EXPECT_EQ(list.AllDomains(), (std::vector<std::string>{"m", "a2", "a1", "p", "s1", "s2"}));
  EXPECT_EQ(DomainDataList{}.AllDomains(), (std::vector<std::string>{""}));
}

TEST(Certificate, DecodesDottedNamesAndComputesDatesAndDigest) {
  Certificate cert;
  ASSERT_TRUE(DecodeText(R"({"Subject.CommonName":"a.example","issuer.organizationName":"CA Inc",
                             "issuer":{"commonName":"nested is not it"},"not_before":-1,"modulus":"00ab",
                             "domains":["a.example"],"is_self_signed":0,"not_after":null})",
                         cert));
  EXPECT_EQ(cert.SubjectCommonName, "a.example");
  EXPECT_EQ(cert.IssuerOrgName, "CA Inc");
  EXPECT_EQ(cert.IssuerCommonName, "");
  EXPECT_EQ(cert.GetNotAfterTime().UnixSeconds(), 0);
  EXPECT_FALSE(cert.GetNotAfterTime().IsZero());
  EXPECT_EQ(cert.GetNotBeforeTime().UnixSeconds(), -1);
  EXPECT_EQ(cert.GetNotBeforeTime().OffsetSeconds(), util::Instant::FromUnixLocal(-1).OffsetSeconds());
  EXPECT_EQ(cert.GetModulusSha1(), net::Sha1Hex("00ab"));

  Certificate upper = cert;
  upper.Modulus = "00AB";
  EXPECT_NE(upper.GetModulusSha1(), cert.GetModulusSha1());
  EXPECT_EQ(Certificate{}.GetModulusSha1(), "da39a3ee5e6b4b0d3255bfef95601890afd80709");

  for (const char* bad :
       {R"({"id":5})", R"({"not_after":1.5})", R"({"modulus":7})", R"({"not_before":"1"})", R"([])"}) {
    SCOPED_TRACE(bad);
    Certificate failed;
    EXPECT_FALSE(DecodeText(bad, failed));
  }
}

TEST(Records, NestedListsAndAbsentReferences) {
  std::vector<InstalledCertificate> hosts;
  ASSERT_TRUE(
      DecodeText(R"([{"certificate":{"subject.commonName":"a","id":"x"}},{"certificate":null},{},null])", hosts));
  ASSERT_EQ(hosts.size(), 4u);
  ASSERT_TRUE(hosts[0].Certificate.has_value());
  EXPECT_EQ(hosts[0].Certificate->Subject, "a");
  EXPECT_FALSE(hosts[1].Certificate.has_value());
  EXPECT_FALSE(hosts[2].Certificate.has_value());
  EXPECT_FALSE(hosts[3].Certificate.has_value());

  DomainsInfo info;
  ASSERT_TRUE(DecodeText(R"({"main_domain":{"domain":"m","documentroot":"/h/m"},
                             "addon_domains":[{"domain":"a","documentroot":"/h/a"}],"parked_domains":["p"]})",
                         info));
  EXPECT_EQ(info.MainDomain.DocumentRoot, "/h/m");
  EXPECT_EQ(info.AddonDomains.at(0).Domain, "a");
  EXPECT_FALSE(DecodeText(R"({"addon_domains":["a"]})", info));

  CertificateDetails details;
  ASSERT_TRUE(DecodeText(R"({"host":"h","certificate":{"id":"c1"},"aliases":["www.h"]})", details));
  EXPECT_EQ(details.Certificate.Id, "c1");
}

TEST(InstalledHost, CompleteOnlyWhenEveryMemberTheAgentReadsIsGiven) {
  const std::string full =
      R"("id":"c1","subject_text":"CN=a","issuer_text":"CN=CA","not_before":1,"not_after":2,"modulus":"ab")";
  struct Case {
    std::string certificate;
    bool complete;
  } cases[] = {
      {"{" + full + "}", true},
      {R"({"ID":"c1","Subject_Text":"CN=a","issuer_text":"CN=CA","not_before":1,"not_after":2,"modulus":"ab"})", true},
      {R"({"id":"c1","subject_text":"CN=a","issuer_text":"CN=CA","not_before":1,"modulus":"ab"})", false},
      {R"({"id":"c1","subject_text":"CN=a","issuer_text":null,"not_before":1,"not_after":2,"modulus":"ab"})", false},
      {"null", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.certificate);
    std::vector<InstalledHost> hosts;
    ASSERT_TRUE(DecodeText(R"([{"servername":"a.example","domains":["a.example","p.example"],
                              "fqdns":["a.example","www.a.example"],"certificate":)" +
                               c.certificate + "}]",
                           hosts));
    ASSERT_EQ(hosts.size(), 1u);
    EXPECT_EQ(hosts[0].CertificateComplete, c.complete);
    EXPECT_EQ(hosts[0].ServerName, "a.example");
    EXPECT_EQ(hosts[0].Domains, (std::vector<std::string>{"a.example", "p.example"}));
    EXPECT_EQ(hosts[0].FQDNs, (std::vector<std::string>{"a.example", "www.a.example"}));
  }
  std::vector<InstalledHost> hosts;
  ASSERT_TRUE(DecodeText("[{" + std::string(R"("certificate":{)") + full + "}}]", hosts));
  EXPECT_EQ(hosts[0].Certificate.Id, "c1");
  EXPECT_EQ(hosts[0].Certificate.NotAfter, 2);
  EXPECT_EQ(hosts[0].Certificate.Modulus, "ab");
  EXPECT_FALSE(DecodeText(R"([{"certificate":{"not_after":"2"}}])", hosts));
}

// No member is acted on, so every documented form decodes: maximum_* as "unlimited", a number
// or the example's text '0', uid as a number.
TEST(UserInformation, DocumentedFormsOfUnusedMembersDecode) {
  UserInformation info;
  ASSERT_TRUE(DecodeText(R"({"feature":{"ssl":1,"cron":0},"mxcheck":{"a.example":"local"},"uid":1001,
                             "maximum_subdomains":"unlimited","maximum_addon_domains":10,
                             "maximum_mail_accounts":"0","dead_domains":null,"user":"u","created":1432220941})",
                         info));
  EXPECT_EQ(info.Feature.at("ssl"), 1);
  EXPECT_EQ(info.MXCheck.at("a.example"), "local");
  EXPECT_EQ(info.UID, 1001);
  EXPECT_EQ(info.MaximumSubdomains, "unlimited");
  EXPECT_EQ(info.MaximumAddonDomains, 10);
  EXPECT_EQ(info.MaximumMailAccounts, "0");
  EXPECT_EQ(info.Created, "1432220941");
}

}  // namespace
}  // namespace adapters::control_panel::cpanel::uapi::records
