// Replies in the shapes of cPanel's own documentation examples
// (https://api.docs.cpanel.net/openapi/cpanel/operation/<function>/ and the cPanel API 2 pages),
// where schema and examples disagree in both forms: what the agent acts on is read, whatever
// form the rest takes.

#include <gtest/gtest.h>

#include <functional>

#include "adapters/control_panel/cpanel/uapi/records/cron_job.hpp"
#include "adapters/control_panel/cpanel/uapi/records/domain_data.hpp"
#include "adapters/control_panel/cpanel/uapi/records/envelopes.hpp"
#include "adapters/control_panel/cpanel/uapi/records/keys_and_certificates.hpp"
#include "adapters/control_panel/cpanel/uapi/records/token.hpp"
#include "adapters/control_panel/cpanel/uapi/records/user_information.hpp"
#include "net/sha1.hpp"

namespace adapters::control_panel::cpanel::uapi::records {
namespace {

// Wraps a result object in the outer envelope. Both arguments are pasted in unescaped, so the
// function text must hold no quote or backslash and the result must be complete JSON.
std::string Uapi(const std::string& function, const std::string& result) {
  return R"({"apiversion":3,"func":")" + function + R"(","module":"M","result":)" + result + "}";
}

// single_domain_data: the schema's integers, and the examples' texts and arrays.
const char* kVirtualHostAsSchema = R"({"data":{"customlog":{"domain":"example.com",
  "target":"/usr/local/apache/domlogs/example.com"},"documentroot":"/home/user/public_html","domain":"example.com",
  "group":"user","hascgi":1,"homedir":"/home/user","ifmodulemodsuphpc":{"group":"user"},"ip":"192.168.0.128",
  "is_temporary":0,"options":"ExecCGI Includes","owner":"root","phpopenbasedirprotect":1,"port":80,
  "scriptalias":{"path":"/home/user/public_html/cgi-bin","url":"/cgi-bin/"},"serveradmin":"webmaster@example.com",
  "serveralias":"parkeddomain.com www.parkeddomain.com www.example.com","servername":"example.com",
  "type":"main_domain","usecanonicalname":"Off","user":"user","userdirprotect":1},
  "errors":null,"messages":null,"metadata":{},"status":1,"warnings":null})";
// The same reply with other types: hascgi is the text "1" instead of a number, customlog and
// scriptalias are arrays instead of objects, metadata is null and warnings is absent.
const char* kVirtualHostAsExample = R"({"data":{"customlog":[{"format":"combined",
  "target":"/usr/local/apache/domlogs/example.com"}],"documentroot":"/home/user/public_html","domain":"example.com",
  "hascgi":"1","homedir":"/home/user","ip":"192.168.0.128","ipv6":null,"no_cache_update":"0","owner":"root",
  "phpopenbasedirprotect":"1","port":"80","scriptalias":[{"path":"/home/user/public_html/cgi-bin","url":"/cgi-bin/"}],
  "serveralias":"parkeddomain.com www.parkeddomain.com www.example.com","servername":"example.com",
  "type":"main_domain","user":"user","userdirprotect":""},"errors":null,"messages":null,"metadata":null,"status":1})";

// install_ssl succeeded, with a warning about a name the certificate leaves out.
const char* kInstallWithWarnings = R"({"data":{"action":"update",
  "cert_id":"example_com_bbe7e_16e2d_1369007999_1d87a0cdb540f5aae607b10e9a1a82fb","domain":"example.com",
  "extra_certificate_domains":["ssl.example.com"],"html":"The SSL certificate is now installed onto the domain.",
  "ip":"192.168.0.1","key_id":"bbe7e_16e2d_df7539f280eb1ecf6c1096190e41ada7","message":"installed",
  "statusmsg":"installed","user":"example","warning_domains":["www.example.com"],"working_domains":["example.com"]},
  "errors":null,"messages":["The certificate was installed."],"metadata":{"transformed":1},"status":1,
  "warnings":["The certificate does not cover www.example.com."]})";

// An ECDSA certificate: no modulus, the compressed point instead.
const char* kEcdsaInstalledHost = R"({"data":{"host":"example.com","certificate":{"domains":["example.com"],
  "ecdsa_curve_name":"prime256v1","ecdsa_public":"0316F5B2A0C5C0E6DB12D8E1F2A0F1B9C6A7E3D2C1B0A9F8E7D6C5B4A3F2E1D0C9",
  "id":"example_com_c69ce_37ff5_1397169490_169c717cb2c260281df792788accf041","is_self_signed":0,
  "issuer.commonName":"Example CA","issuer.organizationName":"Organization","issuer_text":"commonName\nExample CA",
  "key_algorithm":"id-ecPublicKey","modulus":null,"modulus_length":null,"not_after":1601467200,
  "not_before":1569844800,"signature_algorithm":"ecdsa-with-SHA256","subject.commonName":"example.com",
  "subject_text":"commonName\nexample.com","validation_type":"dv"}},
  "errors":null,"messages":null,"metadata":{},"status":1,"warnings":null})";

// list_certs: flat certificate records.
const char* kListCerts = R"({"data":[{"created":1569884400,"domain_is_configured":1,"domains":["example.com"],
  "ecdsa_curve_name":null,"ecdsa_public":null,"friendly_name":"TestCert",
  "id":"example_com_c69ce_37ff5_1397169490_169c717cb2c260281df792788accf041","is_self_signed":1,
  "issuer.commonName":"example.com","issuer.organizationName":"Organization","issuer_text":"commonName\nexample.com",
  "key_algorithm":"rsaEncryption","modulus":"a673c3b1","modulus_length":2048,"not_after":1601467200,
  "not_before":1569844800,"serial":"45462cd0d6537b20cf2f3eb8aec07140","signature_algorithm":"sha256WithRSAEncryption",
  "subject.commonName":"example.com","subject_text":"commonName\nwww.example.com","validation_type":"dv"}],
  "errors":null,"messages":null,"metadata":{"transformed":1},"status":1,"warnings":null})";

// domains_data: the main domain as one object (example) or a list of objects (schema).
const char* kDomainsDataAsExample = R"({"data":{"addon_domains":[{"documentroot":"/home/user/addondomain/home/dir",
  "domain":"addondomain.com","hascgi":"1","ipv6":null,"type":"addon_domain","userdirprotect":""}],
  "main_domain":{"documentroot":"/home/user/public_html","domain":"example.com","hascgi":"1","port":"80"},
  "parked_domains":["parkeddomain.com"],"sub_domains":[]},"errors":null,"messages":null,"metadata":{},"status":1})";
// Here main_domain is an array of one and parked_domains holds objects, where the example form has
// a single object and plain strings. The errors, messages, metadata and warnings fields are left
// out altogether.
const char* kDomainsDataAsSchema =
    R"({"data":{"addon_domains":[],"main_domain":[{"documentroot":"/home/user/public_html",
  "domain":"example.com","hascgi":1,"port":80}],"parked_domains":[{"domain":"parkeddomain.com",
  "documentroot":"/home/user/public_html"}],"sub_domains":[]},"status":1})";

// The limits come in three forms within one reply: the text "unlimited", the text "0" and the
// number 10. Decoding has to get past that mix for the key type to be read.
const char* kUserInformation = R"({"data":{"backup_enabled":1,"bandwidth_limit":0,"cgi_enabled":1,
  "contact_email":"user@example.com","cpanel_root_directory":"/usr/local/cpanel","created":1432220941,
  "created_in_version":"11.94.0.0","dead_domains":["example.example.com"],"demo_mode":1,"gid":5678,
  "maximum_addon_domains":"unlimited","maximum_mail_accounts":"0","maximum_subdomains":10,
  "ssl_default_key_type":"ecdsa-prime256v1","uid":1234,"user":"user"},"errors":null,"messages":null,"metadata":{},
  "status":1,"warnings":null})";

const char* kTokenCreated = R"({"data":{"create_time":1549467298,"token":"JPQNSRU0DH448UJLGXH7KVJECC5QN9N9"},
  "errors":null,"messages":null,"metadata":{},"status":1,"warnings":null})";

// Decodes the response's data into T. A failure is recorded with EXPECT, since ASSERT cannot be
// used in a function that returns a value, so the caller's checks still run, on whatever the
// payload then holds.
template <class T>
T Payload(const UAPIResponse& response) {
  T payload{};
  auto decoded = response.GetData(payload);
  EXPECT_TRUE(decoded) << decoded.error().text();
  return payload;
}

TEST(DocumentedReplies, DecodeIntoWhatTheAgentActsOn) {
  // Each row is wrapped in the envelope, decoded, tested for success and handed to its check,
  // which picks the record type to decode into. That lets rows with unrelated payload types share
  // one table.
  struct Case {
    const char* name;
    const char* result;
    std::function<void(const UAPIResponse&)> check;
  } cases[] = {
      {"single_domain_data, schema types", kVirtualHostAsSchema,
       [](const UAPIResponse& r) { EXPECT_EQ(Payload<VirtualHost>(r).DocumentRoot, "/home/user/public_html"); }},
      {"single_domain_data, example types", kVirtualHostAsExample,
       [](const UAPIResponse& r) {
         const auto host = Payload<VirtualHost>(r);
         EXPECT_EQ(host.DocumentRoot, "/home/user/public_html");
         // HasCGI is compared as text, the form this reply sends. The schema row, which sends the
         // number 1, checks the document root only.
         EXPECT_EQ(host.HasCGI, "1");
       }},
      {"install_ssl with warnings", kInstallWithWarnings,
       [](const UAPIResponse& r) {
         // Warnings do not turn a call into a failure: with status 1 and null errors the response
         // counts as a success and carries no error, while the warning text can still be read.
         EXPECT_TRUE(r.Success());
         EXPECT_FALSE(r.Error().has_value());
         EXPECT_EQ(r.Result.Warnings, std::vector<std::string>{"The certificate does not cover www.example.com."});
         EXPECT_EQ(Payload<SSLInstallationResult>(r).CertID,
                   "example_com_bbe7e_16e2d_1369007999_1d87a0cdb540f5aae607b10e9a1a82fb");
       }},
      {"installed_host, ECDSA", kEcdsaInstalledHost,
       [](const UAPIResponse& r) {
         const auto details = Payload<CertificateDetails>(r);
         // A null modulus has to decode as an empty string and not fail the whole record, because
         // an ECDSA certificate has none.
         EXPECT_EQ(details.Certificate.Modulus, "");
         // The reply gives the point in upper case ("0316F5B2...") and PublicKey returns it in
         // lower case, so keys can be compared as text whatever case they arrived in.
         EXPECT_EQ(details.Certificate.PublicKey(),
                   "0316f5b2a0c5c0e6db12d8e1f2a0f1b9c6a7e3d2c1b0a9f8e7d6c5b4a3f2e1d0c9");
         // With no modulus, the digest is taken from the compressed point in its lower-case form.
         // Hashing the text as it arrived, in upper case, would not match.
         EXPECT_EQ(details.Certificate.GetModulusSha1(),
                   net::Sha1Hex("0316f5b2a0c5c0e6db12d8e1f2a0f1b9c6a7e3d2c1b0a9f8e7d6c5b4a3f2e1d0c9"));
         EXPECT_EQ(details.Certificate.NotAfter, 1601467200);
       }},
      {"list_certs", kListCerts,
       [](const UAPIResponse& r) {
         // Here data is itself the array and each element is a certificate, without the
         // "certificate" wrapper that installed_host puts beside "host".
         const auto certs = Payload<std::vector<Certificate>>(r);
         // ASSERT, because indexing an empty vector below would be undefined behaviour. It leaves
         // only this lambda, so the remaining rows still run.
         ASSERT_EQ(certs.size(), 1u);
         EXPECT_EQ(certs[0].Id, "example_com_c69ce_37ff5_1397169490_169c717cb2c260281df792788accf041");
         EXPECT_EQ(certs[0].Modulus, "a673c3b1");
       }},
      {"domains_data, example", kDomainsDataAsExample,
       [](const UAPIResponse& r) {
         const auto domains = Payload<DomainsInfo>(r);
         EXPECT_EQ(domains.MainDomain.DocumentRoot, "/home/user/public_html");
         // at() throws if the list came out empty, where operator[] would read out of bounds.
         EXPECT_EQ(domains.AddonDomains.at(0).DocumentRoot, "/home/user/addondomain/home/dir");
         EXPECT_EQ(domains.ParkedDomains, std::vector<std::string>{"parkeddomain.com"});
       }},
      {"domains_data, schema", kDomainsDataAsSchema,
       [](const UAPIResponse& r) {
         // The one-element main_domain array has to end up as the same single MainDomain that the
         // example's plain object gives.
         const auto domains = Payload<DomainsInfo>(r);
         EXPECT_EQ(domains.MainDomain.Domain, "example.com");
         // The schema's parked domain is an object with its own documentroot; only its name is
         // kept, so both forms give the same list.
         EXPECT_EQ(domains.ParkedDomains, std::vector<std::string>{"parkeddomain.com"});
       }},
      {"get_user_information", kUserInformation,
       [](const UAPIResponse& r) { EXPECT_EQ(Payload<UserInformation>(r).SSLDefaultKeyType, "ecdsa-prime256v1"); }},
      {"create_full_access", kTokenCreated,
       [](const UAPIResponse& r) {
         EXPECT_EQ(Payload<TokenCreateFullAccessResult>(r).Token, "JPQNSRU0DH448UJLGXH7KVJECC5QN9N9");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new response for each row, so nothing decoded from an earlier reply can satisfy a later
    // check.
    UAPIResponse response;
    // The row's name doubles as the "func" value. Names such as "installed_host, ECDSA" are no
    // real function names, but they are valid JSON text.
    auto decoded = response.DecodeJson(Uapi(c.name, c.result));
    // Unlike an ASSERT inside a check, a failure here ends the whole test and the later rows do
    // not run.
    ASSERT_TRUE(decoded) << decoded.error().text();
    EXPECT_TRUE(response.Success());
    c.check(response);
  }
}

// A value the agent acts on still has to have its type.
TEST(DocumentedReplies, WhatTheAgentActsOnStaysStrict) {
  // Each row gives one field the wrong type: an array where the document root is text, the number
  // 7 where the id is text, and the text "1601467200" where the expiry is a number.
  const struct {
    const char* name;
    const char* data;
  } cases[] = {
      {"document root", R"({"documentroot":["/home/user/public_html"],"hascgi":1})"},
      {"certificate id", R"({"host":"h","certificate":{"id":7}})"},
      {"expiry", R"({"host":"h","certificate":{"not_after":"1601467200"}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    APIV3Result result;
    // The result itself must decode even though its data is wrong; the type error is expected only
    // from GetData. There is no outer envelope here, as this type starts at the level of "status"
    // and "data".
    ASSERT_TRUE(result.DecodeJson(std::string(R"({"status":1,"data":)") + c.data + "}"));
    VirtualHost host;
    CertificateDetails details;
    // The row's name selects the record to decode into. If "document root" were renamed, its data
    // would go to CertificateDetails and the row would no longer test VirtualHost.
    EXPECT_FALSE(std::string(c.name) == "document root" ? result.GetData(host) : result.GetData(details));
  }
}

// cPanel API 2 listcron: the line key is a hash (the edit_line page's example); removal
// names the job's number.
TEST(DocumentedReplies, CronListingWithHashedLineKeys) {
  APIV2Result result;
  // This type takes the whole reply including the "cpanelresult" wrapper, unlike APIV3Result
  // above. The second job has no "count" and a numeric linekey, while the first has both a count
  // and a hash.
  ASSERT_TRUE(result.DecodeJson(R"({"cpanelresult":{"apiversion":2,"func":"listcron","module":"Cron",
    "event":{"result":1},"data":[{"command":"/usr/bin/perl /home/username/happynewyear.pl","count":1,"day":"1",
    "hour":"0","linekey":"c5e242023f60e1bd37110687338e9e8d","minute":"0","month":"1","weekday":"*"},
    {"command":"/home/u/bin/keelcert-agent cron","day":"*","hour":"*","linekey":1,"minute":"30","month":"*",
    "weekday":"*"}]}})"));
  std::vector<CronJob> jobs;
  ASSERT_TRUE(result.GetData(jobs));
  // Has to run after GetData, on the full list in the order it was received, since a job's number
  // is its position. The second job's reply carries no count to take it from.
  NumberJobs(jobs);
  // Stops the test before the indexing below can run past a shorter list.
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].LineKey, "c5e242023f60e1bd37110687338e9e8d");
  EXPECT_EQ(jobs[0].Line, 1);
  // The number 1 is read as the text "1", so hashed and numeric keys share one field type.
  EXPECT_EQ(jobs[1].LineKey, "1");
  // This job's key is 1 but its position is 2; using the key as the number would point at the
  // first job instead.
  EXPECT_EQ(jobs[1].Line, 2);
  // The five schedule fields come out in crontab order, minute first, followed by the command,
  // although the reply lists them in another order.
  EXPECT_EQ(jobs[1].String(), "30 * * * * /home/u/bin/keelcert-agent cron");
}

}  // namespace
}  // namespace adapters::control_panel::cpanel::uapi::records
