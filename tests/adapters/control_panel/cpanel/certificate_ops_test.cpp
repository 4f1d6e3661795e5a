#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "adapters/control_panel/cpanel/panel.hpp"
#include "adapters/redirect/apache_rule_generator.hpp"
#include "common/crypto.hpp"
#include "fakes/fake_user_api_factory.hpp"
#include "net/sha1.hpp"
#include "support/in_memory_authority.hpp"
#include "support/log_capture.hpp"
#include "support/panel_certificate_info.hpp"
#include "support/temp_dir.hpp"
#include "support/trusted_roots.hpp"

namespace adapters::control_panel::cpanel {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing_support::TempDir;
namespace records = uapi::records;

util::Err Error(const std::string& text) { return util::Err::Make(text); }

// A panel connected through the command-line transport of a fake factory.
class ConnectedPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(panel.Connect(""));
    api().calls.clear();
  }
  fakes::FakeUserAPI& api() { return *factory->cli; }

  std::shared_ptr<fakes::FakeUserApiFactory> factory = std::make_shared<fakes::FakeUserApiFactory>();
  CPanel panel{factory, nullptr};
};

TEST_F(ConnectedPanel, InspectMapsTheInstalledCertificate) {
  api().Reply("SSL installed_host", records::CertificateDetails{.Certificate = {.Id = "example_com_1a2b",
                                                                                .IssuerText = "CN=Issuer",
                                                                                .Modulus = "c0ffee",
                                                                                .NotAfter = 1800000000,
                                                                                .NotBefore = 1700000000,
                                                                                .SubjectText = "CN=example.com"}});
  const auto info = panel.InspectDomainCertificate("example.com");
  ASSERT_TRUE(info) << info.error().text();
  EXPECT_EQ((*info)->Id, "example_com_1a2b");
  EXPECT_EQ((*info)->Subject, "CN=example.com");
  EXPECT_EQ((*info)->Issuer, "CN=Issuer");
  EXPECT_EQ((*info)->NotBefore.UnixSeconds(), 1700000000);
  EXPECT_EQ((*info)->Expires.UnixSeconds(), 1800000000);
  EXPECT_EQ((*info)->SerialNumber, "");
  EXPECT_EQ((*info)->ModulusSha1, net::Sha1Hex("c0ffee"));
  EXPECT_EQ((*info)->ModulusSha1.size(), 40u);

  // cPanel gives an EC key's compressed point instead of a modulus.
  api().Reply("SSL installed_host",
              records::CertificateDetails{.Certificate = {.EcdsaPublic = "02C0FFEE", .Id = "ec"}});
  const auto ec = panel.InspectDomainCertificate("example.com");
  ASSERT_TRUE(ec) << ec.error().text();
  EXPECT_EQ((*ec)->ModulusSha1, net::Sha1Hex("02c0ffee"));

  api().Refuse("SSL installed_host", "no certificate installed");
  EXPECT_EQ(panel.InspectDomainCertificate("example.com").error().text(), "no certificate installed");
}

TEST_F(ConnectedPanel, CsrReusesTheStoredKeyOfTheInstalledCertificate) {
  const records::CertificateDetails installed{.Certificate = {.Modulus = "aa11"}};
  const std::vector<records::PrivateKey> keys{
      {.Id = "other", .Modulus = "AA11"}, {.Id = "match", .Modulus = "aa11"}, {.Id = "later", .Modulus = "aa11"}};
  const records::CertificateDetails ec_installed{.Certificate = {.EcdsaPublic = "02ab"}};
  const std::vector<records::PrivateKey> ec_keys{{.Id = "rsa", .Modulus = "aa11"},
                                                 {.EcdsaPublic = "03cd", .Id = "ec-other"},
                                                 {.EcdsaPublic = "02AB", .Id = "ec-match"}};
  struct Case {
    const char* name;
    util::Result<records::CertificateDetails> installed;
    util::Result<std::vector<records::PrivateKey>> keys;
    std::string keyId;
  };
  const Case cases[] = {
      {"match", installed, keys, "match"},
      {"no certificate", std::unexpected(Error("none")), keys, "generated"},
      {"keys unlisted", installed, std::unexpected(Error("denied")), "generated"},
      {"no match", records::CertificateDetails{.Certificate = {.Modulus = "bb22"}}, keys, "generated"},
      {"match without id", installed, std::vector<records::PrivateKey>{{.Id = "", .Modulus = "aa11"}}, "generated"},
      // An EC key has no modulus: its point identifies it, and "no modulus" pairs nothing.
      {"EC point", ec_installed, ec_keys, "ec-match"},
      {"EC without a point", records::CertificateDetails{}, ec_keys, "generated"},
      {"EC, no stored key of it", ec_installed,
       std::vector<records::PrivateKey>{{.EcdsaPublic = "03cd", .Id = "ec-other"}, {.Id = "no-key-text"}}, "generated"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fakes::FakeUserAPI& fake = api();
    fake.Reply("SSL installed_host", c.installed);
    fake.Reply("SSL list_keys", c.keys);
    fake.Reply("SSL generate_key", records::PrivateKey{.Id = "generated"});
    fake.Reply("SSL generate_csr",
               records::CertificateRequest{.CertificateText = "-----BEGIN CERTIFICATE REQUEST-----\n"});
    fake.calls.clear();
    fake.sent.clear();
    const auto props = std::make_shared<core::models::CertificateSigningRequestProperties>(
        core::models::CertificateSigningRequestProperties{
            .Country = "NL", .Locality = "Delft", .Organization = "Org", .StateOrProvince = "ZH"});
    const auto csr = panel.CreateSingleDomainCSR("example.com", props);
    ASSERT_TRUE(csr) << csr.error().text();
    EXPECT_EQ(*csr, "-----BEGIN CERTIFICATE REQUEST-----\n");
    const auto argument = [&fake](std::string_view name) { return fake.Arguments("SSL generate_csr", name); };
    EXPECT_THAT(argument("domains"), ElementsAre("example.com"));
    EXPECT_THAT(argument("key_id"), ElementsAre(c.keyId));
    EXPECT_EQ(argument("countryName")[0] + argument("localityName")[0] + argument("organizationName")[0] +
                  argument("stateOrProvinceName")[0],
              "NLDelftOrgZH");
    EXPECT_EQ(std::count(fake.calls.begin(), fake.calls.end(), "SSL generate_key"), c.keyId == "generated" ? 1 : 0);
  }
}

TEST_F(ConnectedPanel, CsrLogsTheDomainAndPassesTransportErrorsOn) {
  testing_support::LogCapture log;
  api().Refuse("SSL installed_host", "none");
  api().Refuse("SSL generate_key", "key generation failed");
  const auto props = std::make_shared<core::models::CertificateSigningRequestProperties>();
  EXPECT_EQ(panel.CreateSingleDomainCSR("example.com", props).error().text(), "key generation failed");
  EXPECT_THAT(api().Arguments("SSL generate_csr", "key_id"), IsEmpty());

  api().Reply("SSL generate_key", records::PrivateKey{.Id = "k"});
  api().Refuse("SSL generate_csr", "csr failed");
  EXPECT_EQ(panel.CreateSingleDomainCSR("example.com", props).error().text(), "csr failed");
  EXPECT_THAT(log.Text(), HasSubstr("level=info msg=\"Generating CSR for domains:  [example.com]\""));
}

TEST_F(ConnectedPanel, InstallPemSplitsTheBundleAndReturnsTheCertificateId) {
  const testing_support::InMemoryAuthority authority;
  const testing_support::TrustedRoots trust(authority.Pem());
  const std::string cert = authority.Leaf({"example.com"}, -60, 86400);
  const std::string chain = authority.Pem();
  const std::string key = "-----BEGIN RSA PRIVATE KEY-----\nS2V5\n-----END RSA PRIVATE KEY-----\n";
  api().Reply("SSL install_ssl", records::SSLInstallationResult{.CertID = "example_com_cert"});
  const auto id = panel.InstallPemOnDomain("example.com", cert + chain + key);
  ASSERT_TRUE(id) << id.error().text();
  EXPECT_EQ(*id, "example_com_cert");
  EXPECT_THAT(api().Arguments("SSL install_ssl", "domain"), ElementsAre("example.com"));
  EXPECT_THAT(api().Arguments("SSL install_ssl", "cert"), ElementsAre(cert));
  // The root it leads to stays out: every client holds it.
  EXPECT_THAT(api().Arguments("SSL install_ssl", "cabundle"), ElementsAre(""));
  EXPECT_THAT(api().Arguments("SSL install_ssl", "key"), ElementsAre(key));

  EXPECT_EQ(panel.InstallPemOnDomain("example.com", key).error().text(), "pem parsing failed: no cert found");
  EXPECT_EQ(api().Arguments("SSL install_ssl", "key").size(), 1u);

  api().Refuse("SSL install_ssl", "install refused");
  EXPECT_EQ(panel.InstallCertificateOnDomain("example.com", cert, "", "").error().text(), "install refused");
  EXPECT_EQ(api().Arguments("SSL install_ssl", "key").back(), "");
}

// A provider's chain: a leaf for example.com under `depth` intermediates under a root, each
// issued by the next.
struct IssuedChain {
  std::string leaf;
  std::vector<std::string> intermediates;  // the leaf's issuer first
  std::string root;

  std::string Intermediates() const {
    std::string pem;
    for (const std::string& cert : intermediates) pem += cert;
    return pem;
  }
  std::string Bundle() const { return leaf + Intermediates() + root; }
};

IssuedChain IssueChain(std::size_t depth) {
  const std::int64_t now = std::time(nullptr);
  const auto issue = [now](const std::string& name, bool ca, const sim::KeyPtr& key, X509* issuer,
                           EVP_PKEY* issuer_key) {
    auto cert = sim::IssueCert({.CommonName = name,
                                .DnsNames = ca ? std::vector<std::string>{} : std::vector<std::string>{name},
                                .IsCa = ca,
                                .NotBefore = now - 3600,
                                .NotAfter = now + 86400},
                               key.get(), issuer, issuer_key);
    if (!cert) throw std::runtime_error(cert.error().text());
    return std::move(*cert);
  };
  IssuedChain chain;
  sim::KeyPtr key(EVP_EC_gen("P-256"));
  sim::CertPtr cert = issue("Chain Root", true, key, nullptr, key.get());
  chain.root = sim::CertPem(cert.get());
  for (std::size_t level = depth; level > 0; --level) {
    sim::KeyPtr next_key(EVP_EC_gen("P-256"));
    sim::CertPtr next = issue("Intermediate " + std::to_string(level), true, next_key, cert.get(), key.get());
    chain.intermediates.insert(chain.intermediates.begin(), sim::CertPem(next.get()));
    key = std::move(next_key);
    cert = std::move(next);
  }
  sim::KeyPtr leaf_key(EVP_EC_gen("P-256"));
  chain.leaf = sim::CertPem(issue("example.com", false, leaf_key, cert.get(), key.get()).get());
  return chain;
}

// The panel gets the leaf and the intermediates up to a trusted root, in that order, at most
// ten certificates in all; a chain that is longer or leads nowhere trusted never reaches it.
TEST_F(ConnectedPanel, InstallPassesTheChainUpToATrustedRootAndNoMore) {
  const IssuedChain two = IssueChain(2);
  const IssuedChain longest = IssueChain(9);
  const IssuedChain eleven = IssueChain(10);
  const IssuedChain sixty = IssueChain(58);
  const IssuedChain thousand = IssueChain(998);
  const IssuedChain stranger = IssueChain(1);
  const testing_support::TrustedRoots trust(two.root + longest.root + eleven.root + sixty.root + thousand.root);
  const struct {
    const char* name;
    std::string bundle;
    std::string chain;    // sent beside the leaf
    const char* refusal;  // null: installed
  } cases[] = {
      {"two intermediates", two.Bundle(), two.Intermediates(), nullptr},
      {"out of order, with a stranger",
       two.leaf + two.root + stranger.intermediates[0] + two.intermediates[1] + two.intermediates[0],
       two.Intermediates(), nullptr},
      {"ten certificates", longest.Bundle(), longest.Intermediates(), nullptr},
      {"eleven certificates", eleven.Bundle(), "",
       "its chain to a trusted root is longer than 10 certificates (the bundle holds 12)"},
      {"sixty certificates", sixty.Bundle(), "",
       "its chain to a trusted root is longer than 10 certificates (the bundle holds 60)"},
      {"a thousand certificates", thousand.Bundle(), "",
       "its chain to a trusted root is longer than 10 certificates (the bundle holds 1000)"},
      {"an untrusted root", stranger.Bundle(), "",
       "no chain through the bundle (3 certificates) ends at a trusted root"},
      {"an intermediate missing", two.leaf + two.intermediates[1] + two.root, "",
       "no chain through the bundle (3 certificates) ends at a trusted root"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    api().sent.clear();
    const auto installed = panel.InstallPemOnDomain("example.com", c.bundle);
    if (c.refusal == nullptr) {
      ASSERT_TRUE(installed) << installed.error().text();
      const auto certificates = api().Arguments("SSL install_ssl", "cert");
      ASSERT_EQ(certificates.size(), 1u);
      // The leaf always comes first.
      EXPECT_TRUE(c.bundle.starts_with(certificates[0]));
      EXPECT_NE(certificates[0], "");
      EXPECT_THAT(api().Arguments("SSL install_ssl", "cabundle"), ElementsAre(c.chain));
    } else {
      ASSERT_FALSE(installed);
      EXPECT_EQ(installed.error().text(),
                std::string("refusing to install the certificate for example.com: ") + c.refusal);
      EXPECT_THAT(api().Arguments("SSL install_ssl", "cert"), IsEmpty());
    }
  }
}

// The provider's record can claim a later date than its certificate holds: the certificate
// itself decides, and it never replaces a certificate the site may keep serving with one that
// is expired, not yet valid, for other names, or ends sooner.
TEST_F(ConnectedPanel, InstallJudgesTheCertificateItself) {
  constexpr long kDay = 86400;
  const testing_support::InMemoryAuthority authority;
  const testing_support::TrustedRoots trust(authority.Pem());
  const std::int64_t now = std::time(nullptr);
  const records::Certificate valid_installed{
      .Domains = {"*.example.com", "example.com"}, .Id = "installed", .NotAfter = now + 60 * kDay, .NotBefore = now};
  records::Certificate self_signed = valid_installed;
  self_signed.IsSelfSigned = 1;
  records::Certificate expired = valid_installed;
  expired.NotAfter = now - kDay;
  records::Certificate other_names = valid_installed;
  other_names.Domains = {"other.example"};
  struct Case {
    const char* name;
    std::string leaf;
    util::Result<records::CertificateDetails> installed;
    const char* refusal;  // null: installed
  } cases[] = {
      {"later than the installed one", authority.Leaf({"example.com"}, -60, 90 * kDay),
       records::CertificateDetails{.Certificate = valid_installed}, nullptr},
      {"nothing installed", authority.Leaf({"example.com"}, -60, kDay), records::CertificateDetails{}, nullptr},
      {"installed one unknown", authority.Leaf({"example.com"}, -60, kDay), std::unexpected(Error("listing failed")),
       nullptr},
      {"over a self-signed one", authority.Leaf({"example.com"}, -60, 30 * kDay),
       records::CertificateDetails{.Certificate = self_signed}, nullptr},
      {"over an expired one", authority.Leaf({"example.com"}, -60, 30 * kDay),
       records::CertificateDetails{.Certificate = expired}, nullptr},
      {"over one for other names", authority.Leaf({"example.com"}, -60, 30 * kDay),
       records::CertificateDetails{.Certificate = other_names}, nullptr},
      {"sooner than the installed one", authority.Leaf({"example.com"}, -60, 30 * kDay),
       records::CertificateDetails{.Certificate = valid_installed}, "it expires at "},
      {"expired", authority.Leaf({"example.com"}, -2 * kDay, -kDay), records::CertificateDetails{}, "it expired at "},
      {"not yet valid", authority.Leaf({"example.com"}, kDay, 90 * kDay), records::CertificateDetails{},
       "it is not valid before "},
      {"other names", authority.Leaf({"other.example"}, -60, 90 * kDay), records::CertificateDetails{},
       "it does not name example.com"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    api().Reply("SSL installed_host", c.installed);
    api().Refuse("SSL installed_hosts", "not listed");
    api().sent.clear();
    api().Reply("SSL install_ssl", records::SSLInstallationResult{.CertID = "new"});
    const auto installed = panel.InstallPemOnDomain("example.com", c.leaf + authority.Pem());
    if (c.refusal == nullptr) {
      ASSERT_TRUE(installed) << installed.error().text();
      EXPECT_EQ(api().Arguments("SSL install_ssl", "cert").size(), 1u);
    } else {
      ASSERT_FALSE(installed);
      EXPECT_EQ(installed.error().text().rfind(
                    std::string("refusing to install the certificate for example.com: ") + c.refusal, 0),
                0u)
          << installed.error().text();
      EXPECT_THAT(api().Arguments("SSL install_ssl", "cert"), IsEmpty());
    }
  }
}

// Where the file may go is ValidationFile's to say; the panel saves only where it allows.
TEST_F(ConnectedPanel, ValidationFileGoesOnlyWhereItsCheckAllows) {
  const auto activate = [this](const std::string& location) {
    api().sent.clear();
    return panel.ActivateCertificateForDomain(
        "example.com", std::make_shared<core::models::ActivationChallenge>(
                           core::models::ActivationChallenge{.Method = "HTTP", .Label = location, .Code = "tok"}));
  };
  api().Reply("DomainInfo single_domain_data", records::VirtualHost{.DocumentRoot = "/home/user/public_html/"});
  ASSERT_TRUE(activate("//.well-known/./pki-validation//abc.txt"));
  EXPECT_THAT(api().Arguments("Fileman save_file_content", "dir"),
              ElementsAre("/home/user/public_html/.well-known/pki-validation"));
  EXPECT_THAT(api().Arguments("Fileman save_file_content", "file"), ElementsAre("abc.txt"));
  EXPECT_THAT(api().Arguments("Fileman save_file_content", "content"), ElementsAre("tok"));

  const auto refused = activate("../../../etc/passwd");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(),
            "validation file location \"../../../etc/passwd\" does not name a file below the document root "
            "\"/home/user/public_html/\"");
  EXPECT_THAT(api().Arguments("Fileman save_file_content", "dir"), IsEmpty());
}

// cPanel cannot describe a parked domain on its own; the domain listing names its website.
TEST_F(ConnectedPanel, AParkedDomainTakesItsDocumentRootFromTheListing) {
  api().Refuse("DomainInfo single_domain_data", "cpanel returned zero status: [The domain is an alias.]");
  api().Reply("DomainInfo domains_data",
              records::DomainsInfo{.ParkedDomains = {"parked.example"},
                                   .MainDomain = {.Domain = "main.example", .DocumentRoot = "/home/u/www"}});
  const auto challenge = std::make_shared<core::models::ActivationChallenge>(
      core::models::ActivationChallenge{.Method = "HTTP", .Label = "/.well-known/pki-validation/a.txt", .Code = "c"});
  ASSERT_TRUE(panel.ActivateCertificateForDomain("parked.example", challenge));
  EXPECT_THAT(api().Arguments("Fileman save_file_content", "dir"),
              ElementsAre("/home/u/www/.well-known/pki-validation"));

  // A name the listing does not know keeps the per-domain answer's error.
  EXPECT_EQ(panel.DocumentRoot("unknown.example").error().text(),
            "cpanel returned zero status: [The domain is an alias.]");
}

TEST_F(ConnectedPanel, ValidationFailuresAreNamed) {
  auto challenge = [](const char* method) {
    return std::make_shared<core::models::ActivationChallenge>(
        core::models::ActivationChallenge{.Method = method, .Label = ".well-known/pki-validation/a.txt", .Code = "c"});
  };
  EXPECT_EQ(panel.ActivateCertificateForDomain("example.com", challenge("http")).error().text(),
            "unsupported activation method: http");
  EXPECT_EQ(panel.ActivateCertificateForDomain("example.com", challenge("DNS")).error().text(),
            "unsupported activation method: DNS");
  EXPECT_THAT(api().calls, IsEmpty());

  api().Refuse("DomainInfo single_domain_data", "no such domain");
  EXPECT_EQ(panel.ActivateCertificateForDomain("example.com", challenge("HTTP")).error().text(),
            "failed to get domain document root: no such domain");

  api().Reply("DomainInfo single_domain_data", records::VirtualHost{.DocumentRoot = "/home/u/www"});
  api().Refuse("Fileman save_file_content", "quota exceeded");
  const auto saved = panel.ActivateCertificateForDomain("example.com", challenge("HTTP"));
  EXPECT_EQ(saved.error().text(), "failed to save file content: quota exceeded");
  EXPECT_EQ(saved.error().cause()->text(), "quota exceeded");
}

TEST_F(ConnectedPanel, RedirectEditsTheRuleFileInTheDocumentRoot) {
  TempDir root;
  api().Reply("DomainInfo single_domain_data", records::VirtualHost{.DocumentRoot = root.path() + "/"});
  ASSERT_TRUE(panel.EnableRedirect("example.com"));
  EXPECT_EQ(testing_support::ReadFile(root / ".htaccess"), redirect::htaccessRule);
  ASSERT_TRUE(panel.DisableRedirect("example.com"));
  EXPECT_EQ(testing_support::ReadFile(root / ".htaccess"), "");

  api().Refuse("DomainInfo single_domain_data", "no such domain");
  EXPECT_EQ(panel.EnableRedirect("example.com").error().text(), "no such domain");
  EXPECT_EQ(panel.DisableRedirect("example.com").error().text(), "no such domain");
}

records::InstalledHost Website(std::string name, std::vector<std::string> aliases, std::string id,
                               bool complete = true) {
  return records::InstalledHost{.Certificate = {.Id = id,
                                                .IssuerText = "CN=Issuer of " + id,
                                                .Modulus = "mod-" + id,
                                                .NotAfter = 1800000000,
                                                .NotBefore = 1700000000,
                                                .SubjectText = "CN=" + name},
                                .CertificateComplete = complete,
                                .ServerName = std::move(name),
                                .Domains = std::move(aliases)};
}

using testing_support::ExpectSameInfo;

TEST_F(ConnectedPanel, InspectReadsEveryDomainFromOneListing) {
  const std::vector<records::InstalledHost> hosts{Website("a.example", {"a.example", "alias.example"}, "cert-a"),
                                                  Website("b.example", {}, "cert-b")};
  api().Reply("SSL installed_hosts", hosts);
  struct Case {
    const char* domain;
    records::Certificate want;
  } cases[] = {
      {"a.example", hosts[0].Certificate},
      {"ALIAS.example", hosts[0].Certificate},
      {"b.example", hosts[1].Certificate},
      // On no website: what the per-domain call's empty answer gives.
      {"bare.example", records::Certificate{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.domain);
    auto info = panel.InspectDomainCertificate(c.domain);
    ASSERT_TRUE(info) << info.error().text();
    ExpectSameInfo(**info, testing_support::MappedCertificate(c.want));
  }
  EXPECT_THAT(api().calls, ElementsAre("SSL installed_hosts"));
}

TEST_F(ConnectedPanel, InspectAsksPerDomainWhereTheListingCannotTell) {
  const records::CertificateDetails perDomain{.Certificate = {.Id = "per-domain", .Modulus = "m"}};
  struct Case {
    const char* name;
    util::Result<std::vector<records::InstalledHost>> hosts;
  } cases[] = {
      {"listing fails", std::unexpected(Error("installed_hosts refused"))},
      {"entry lacks a member", std::vector{Website("a.example", {}, "listed", /*complete=*/false)}},
      {"two websites claim the alias",
       std::vector{Website("x.example", {"a.example"}, "x"), Website("y.example", {"a.example"}, "y")}},
      {"two websites of that name", std::vector{Website("a.example", {}, "x"), Website("a.example", {}, "y")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto factory = std::make_shared<fakes::FakeUserApiFactory>();
    CPanel fresh{factory, nullptr};
    ASSERT_TRUE(fresh.Connect(""));
    factory->cli->calls.clear();
    factory->cli->Reply("SSL installed_hosts", c.hosts);
    factory->cli->Reply("SSL installed_host", perDomain);
    for (int i = 0; i < 2; ++i) {
      auto info = fresh.InspectDomainCertificate("a.example");
      ASSERT_TRUE(info) << info.error().text();
      ExpectSameInfo(**info, testing_support::MappedCertificate(perDomain.Certificate));
    }
    EXPECT_THAT(factory->cli->calls, ElementsAre("SSL installed_hosts", "SSL installed_host", "SSL installed_host"));
  }
}

TEST_F(ConnectedPanel, AnInstallMakesLaterDomainsReadTheListingAfresh) {
  api().Reply("SSL installed_hosts", std::vector{Website("a.example", {"alias.example"}, "old")});
  ASSERT_EQ((*panel.InspectDomainCertificate("a.example"))->Id, "old");

  api().Reply("SSL installed_hosts", std::vector{Website("a.example", {"alias.example"}, "new")});
  ASSERT_TRUE(panel.InstallCertificateOnDomain("a.example", "cert", "", ""));
  EXPECT_EQ((*panel.InspectDomainCertificate("alias.example"))->Id, "new");

  // A failed install may have changed something all the same.
  api().Reply("SSL installed_hosts", std::vector{Website("a.example", {"alias.example"}, "after-failure")});
  api().Refuse("SSL install_ssl", "install refused");
  ASSERT_FALSE(panel.InstallCertificateOnDomain("a.example", "cert", "", ""));
  EXPECT_EQ((*panel.InspectDomainCertificate("alias.example"))->Id, "after-failure");
  EXPECT_EQ(std::count(api().calls.begin(), api().calls.end(), "SSL installed_hosts"), 3);
}

// A run that installs on every domain would otherwise list the whole account once per domain.
TEST_F(ConnectedPanel, AfterAFewListingsLookupsGoPerDomain) {
  api().Reply("SSL installed_hosts", std::vector{Website("a.example", {}, "listed")});
  api().Reply("SSL installed_host", records::CertificateDetails{.Certificate = {.Id = "per-domain"}});
  std::vector<std::string> seen;
  for (int i = 0; i < 6; ++i) {
    seen.push_back((*panel.InspectDomainCertificate("a.example"))->Id);
    ASSERT_TRUE(panel.InstallCertificateOnDomain("a.example", "cert", "", ""));
  }
  EXPECT_THAT(seen, ElementsAre("listed", "listed", "listed", "listed", "per-domain", "per-domain"));
  EXPECT_EQ(std::count(api().calls.begin(), api().calls.end(), "SSL installed_hosts"), 4);
}

TEST_F(ConnectedPanel, CsrTakesTheInstalledModulusFromTheListing) {
  api().Reply("SSL installed_hosts", std::vector{Website("a.example", {}, "c")});
  api().Reply("SSL list_keys", std::vector<records::PrivateKey>{{.Id = "key-of-c", .Modulus = "mod-c"}});
  ASSERT_TRUE(
      panel.CreateSingleDomainCSR("a.example", std::make_shared<core::models::CertificateSigningRequestProperties>()));
  EXPECT_THAT(api().Arguments("SSL generate_csr", "key_id"), ElementsAre("key-of-c"));
  EXPECT_THAT(api().calls, ElementsAre("SSL installed_hosts", "SSL list_keys", "SSL generate_csr"));
}

TEST_F(ConnectedPanel, RedirectInPlaceReadsTheRuleFileUnderTheListedDocumentRoot) {
  TempDir main;
  TempDir addon;
  const std::string rule = redirect::htaccessRule;
  std::string crlf;
  for (const char ch : rule) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  api().Reply("DomainInfo domains_data",
              records::DomainsInfo{.AddonDomains = {{.Domain = "addon.example", .DocumentRoot = addon.path()}},
                                   .ParkedDomains = {"parked.example"},
                                   .MainDomain = {.Domain = "main.example", .DocumentRoot = main.path()}});
  struct Case {
    const char* name;
    const char* domain;
    std::optional<std::string> mainFile;
    std::optional<std::string> addonFile;
    util::Result<bool> want;
  } cases[] = {
      {"block at the top", "main.example", rule + "Options -Indexes\n", std::nullopt, true},
      {"block with CRLF line ends", "addon.example", std::nullopt, "# mine\r\n" + crlf, true},
      {"parked shares the main root", "parked.example", rule, std::nullopt, true},
      {"other rules only", "main.example", "Options -Indexes\n", rule, false},
      {"altered block", "addon.example", std::nullopt, rule.substr(0, rule.size() - 3), false},
      {"no file", "addon.example", rule, std::nullopt, std::unexpected(Error("any"))},
      {"not listed", "other.example", rule, rule, std::unexpected(Error("any"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(main / ".htaccess");
    std::filesystem::remove(addon / ".htaccess");
    if (c.mainFile) testing_support::WriteFile(main / ".htaccess", *c.mainFile);
    if (c.addonFile) testing_support::WriteFile(addon / ".htaccess", *c.addonFile);
    auto inPlace = panel.RedirectInPlace(c.domain);
    ASSERT_EQ(inPlace.has_value(), c.want.has_value()) << (inPlace ? "" : inPlace.error().text());
    if (c.want) {
      EXPECT_EQ(*inPlace, *c.want);
    }
  }
  EXPECT_THAT(api().calls, ElementsAre("DomainInfo domains_data"));
}

TEST_F(ConnectedPanel, UnsupportedOperationsFailWithoutTouchingCPanel) {
  EXPECT_EQ(panel.CreatePrivateKey().error().text(), "move me to UserAPI");
  EXPECT_EQ(panel.RemovePem("example.com", "pem").error().text(), "implement me");
  EXPECT_EQ(panel.RemoveCertificate("example.com", "c", "ch").error().text(), "move me to UserAPI");
  EXPECT_EQ(panel.ListInstalledCertificates().error().text(), "move me to UserAPI");
  EXPECT_THAT(api().calls, IsEmpty());
}

}  // namespace
}  // namespace adapters::control_panel::cpanel
