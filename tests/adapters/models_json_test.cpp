/*
 * Pins the exact JSON and text forms of the model records, including member names, member order
 * and how missing values look. Most JSON checks compare whole strings, so renaming, adding or
 * reordering a member in ToJson breaks them. The last two tests cover the models themselves:
 * trimming of PEM text and the one-line record format used for reading by people.
 */
#include "adapters/json/models_json.hpp"

#include <gtest/gtest.h>

#include "core/models/format.hpp"

namespace adapters::json {
namespace {

using namespace core::models;

// Absent references must stay in the output as null, so a reader finds the same members in each
// certificate object.
TEST(ModelsJson, CertificateWithoutReferencesHasNullMembers) {
  EXPECT_EQ(util::json::DumpHtmlSafe(ToJson(TheCertificate{.Domain = "example.com"})),
            R"({"domain":"example.com","panelCertificateInfo":null,"providerCertificateInfo":null})");
}

TEST(ModelsJson, RecordsKeepDeclarationOrderAndTheirInstants) {
  auto provider = std::make_shared<ProviderSSLInfo>(
      ProviderSSLInfo{.Id = "0b6b5a7e-1c3f-4a51-9a61-3d2f6a1b2c3d",
                      .InstallationId = "inst-1",
                      .Domains = std::vector<std::string>{"example.com", "www.example.com"},
                      .Issuer = "Test CA",
                      .Expires = *util::Instant::Parse("2027-03-15T10:00:00.250+02:00"),
                      .State = kStateCertificateIssued,
                      .SerialNumber = "01",
                      .ModulusSha1 = "abc"});
  // Issuer, start date and the rest are left unset here: strings come out empty and the instant as
  // year 1, not as null.
  auto panel = std::make_shared<ControlPanelSSLInfo>(ControlPanelSSLInfo{
      .Id = "p1", .Subject = "CN=example.com", .Expires = *util::Instant::Parse("2027-01-01T00:00:00Z")});
  const TheCertificate cert{
      .Domain = "example.com", .ControlPanelCertificateInfo = panel, .VendorCertificateInfo = provider};
  EXPECT_EQ(
      util::json::DumpHtmlSafe(ToJson(cert)),
      R"({"domain":"example.com",)"
      R"("panelCertificateInfo":{"id":"p1","subject":"CN=example.com","issuer":"",)"
      R"("notBefore":"0001-01-01T00:00:00Z","expires":"2027-01-01T00:00:00Z","serialNumber":"","modulusSha1":""},)"
      R"("providerCertificateInfo":{"id":"0b6b5a7e-1c3f-4a51-9a61-3d2f6a1b2c3d","installationId":"inst-1",)"
      R"("domains":["example.com","www.example.com"],"issuer":"Test CA","expires":"2027-03-15T10:00:00.25+02:00",)"
      R"("state":"Certificate Issued","notBefore":"0001-01-01T00:00:00Z","serialNumber":"01","modulusSha1":"abc"}})");
}

TEST(ModelsJson, DomainsAbsentIsNullAndEmptyIsAnArray) {
  ProviderSSLInfo info;
  // An unset list and an empty one are different values in the model, and the JSON must keep them
  // apart.
  EXPECT_TRUE(ToJson(&info)["domains"].is_null());
  info.Domains = std::vector<std::string>{};
  EXPECT_EQ(ToJson(&info)["domains"].dump(), "[]");
}

TEST(ModelsJson, SmallRecords) {
  EXPECT_EQ(ToJson(ActivationChallenge{"c1", "DNS", "/.well-known/x", "code"}).dump(),
            R"({"id":"c1","method":"DNS","label":"/.well-known/x","code":"code"})");
  EXPECT_EQ(ToJson(PEM{"pem"}).dump(), R"({"content":"pem"})");
  EXPECT_EQ(ToJson(*NewDomain("a.example", "/home/u/public_html", nullptr)).dump(),
            R"({"fqdn":"a.example","documentRoot":"/home/u/public_html","installedSSL":null})");
}

TEST(Models, PemBytesTrimsSurroundingWhiteSpaceOnly) {
  const std::string body = "-----BEGIN CERTIFICATE-----\nAAA\n-----END CERTIFICATE-----";
  // The line breaks inside the body must survive, as only the two ends are trimmed.
  EXPECT_EQ(PEM{"\n  " + body + "\n\n"}.Bytes(), body);
  // The bytes C2 A0 and E3 80 80 are UTF-8 for U+00A0 and U+3000, so trimming has to work on whole
  // characters and not on single ASCII bytes.
  EXPECT_EQ(PEM{"\xC2\xA0\t" + body + "\xE3\x80\x80"}.Bytes(), body);  // no-break and ideographic spaces
  EXPECT_EQ(PEM{""}.Bytes(), "");
  EXPECT_EQ(PEM{" \n\t "}.Bytes(), "");
}

TEST(Models, RecordTextNamesFieldsAndShowsAbsentReferencesAsNil) {
  const TheCertificate bare{.Domain = "example.com"};
  EXPECT_EQ(FormatRecord(bare), "{Domain:example.com ControlPanelCertificateInfo:<nil> VendorCertificateInfo:<nil>}");
  ProviderSSLInfo info{.Id = "x", .Domains = std::vector<std::string>{"a", "b"}, .State = kStateAwaitingCsr};
  // A record passed by pointer gets a leading "&", empty strings leave nothing after the colon,
  // and list items are parted by spaces without quotes.
  EXPECT_EQ(FormatRecord(&info),
            "&{Id:x InstallationId: Domains:[a b] Issuer: Expires:0001-01-01T00:00:00Z State:Awaiting CSR "
            "NotBefore:0001-01-01T00:00:00Z SerialNumber: ModulusSha1:}");
}

}  // namespace
}  // namespace adapters::json
