/*
 * Pins the JSON text that InlineJSONPresenter makes from certificate records, and the presenter
 * type that the factory hands out. The report is compared as one string, so a changed key order,
 * escape or time format fails the test. Smaller tests cover the empty list and the names given to
 * the factory.
 */
#include "adapters/certificate_presenter/inline_json.hpp"

#include <gtest/gtest.h>

#include "adapters/certificate_presenter/presenter.hpp"

namespace adapters::certificate_presenter {
namespace {

using namespace core::models;

// Dereferences the parse result unchecked, so `text` must be a valid time.
util::Instant At(const char* text) { return *util::Instant::Parse(text); }

// The records cover both certificates, neither, and a provider certificate alone, once with an
// empty domain list and once with an unset one. Fields left out show how defaults are rendered.
TEST(InlineJSONPresenter, RendersTheReportByteForByte) {
  const std::vector<TheCertificate> certificates = {
      {.Domain = "a.example",
       .ControlPanelCertificateInfo =
           std::make_shared<ControlPanelSSLInfo>(ControlPanelSSLInfo{.Id = "a_example_1",
                                                                     .Subject = "CN=a.example",
                                                                     .Issuer = "O=R&D <Test> CA",
                                                                     .NotBefore = At("2026-01-01T00:00:00Z"),
                                                                     .Expires = At("2026-04-01T12:30:00.500+02:00"),
                                                                     .ModulusSha1 = "0a1b"}),
       .VendorCertificateInfo = std::make_shared<ProviderSSLInfo>(
           ProviderSSLInfo{.Id = "0b6b5a7e-1c3f-4a51-9a61-3d2f6a1b2c3d",
                           .Domains = std::vector<std::string>{"a.example", "www.a.example"},
                           .Issuer = "Test CA",
                           .Expires = At("2026-07-01T00:00:00.120-05:00"),
                           .State = "Certificate Issued",
                           .SerialNumber = "03",
                           .ModulusSha1 = "0a1b"})},
      {.Domain = "b.example"},
      {.Domain = "c.example",
       .VendorCertificateInfo = std::make_shared<ProviderSSLInfo>(
           ProviderSSLInfo{.Domains = std::vector<std::string>{}, .State = "Awaiting CSR"})},
      {.Domain = "d.example",
       .VendorCertificateInfo = std::make_shared<ProviderSSLInfo>(ProviderSSLInfo{.State = "Order Failed"})},
  };

  auto text = InlineJSONPresenter().Present(certificates);

  // Ends the test on failure, because the next statement dereferences the result.
  ASSERT_TRUE(text);
  EXPECT_EQ(
      *text,
      R"([{"domain":"a.example","panelCertificateInfo":{"id":"a_example_1","subject":"CN=a.example",)"
      R"("issuer":"O=R\u0026D \u003cTest\u003e CA","notBefore":"2026-01-01T00:00:00Z",)"
      R"("expires":"2026-04-01T12:30:00.5+02:00","serialNumber":"","modulusSha1":"0a1b"},)"
      R"("providerCertificateInfo":{"id":"0b6b5a7e-1c3f-4a51-9a61-3d2f6a1b2c3d","installationId":"",)"
      R"("domains":["a.example","www.a.example"],"issuer":"Test CA","expires":"2026-07-01T00:00:00.12-05:00",)"
      R"("state":"Certificate Issued","notBefore":"0001-01-01T00:00:00Z","serialNumber":"03","modulusSha1":"0a1b"}},)"
      R"({"domain":"b.example","panelCertificateInfo":null,"providerCertificateInfo":null},)"
      R"({"domain":"c.example","panelCertificateInfo":null,"providerCertificateInfo":{"id":"",)"
      R"("installationId":"","domains":[],"issuer":"","expires":"0001-01-01T00:00:00Z","state":"Awaiting CSR",)"
      R"("notBefore":"0001-01-01T00:00:00Z","serialNumber":"","modulusSha1":""}},)"
      R"({"domain":"d.example","panelCertificateInfo":null,"providerCertificateInfo":{"id":"",)"
      R"("installationId":"","domains":null,"issuer":"","expires":"0001-01-01T00:00:00Z","state":"Order Failed",)"
      R"("notBefore":"0001-01-01T00:00:00Z","serialNumber":"","modulusSha1":""}}])");
}

// An empty list gives null, not [].
TEST(InlineJSONPresenter, NoRecordsIsNull) {
  auto text = InlineJSONPresenter().Present({});
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "null");
}

TEST(PresenterFactory, MakesTheJsonPresenterWhateverTheName) {
  InitFactory();
  for (const char* name : {"json", "xml", ""}) {
    SCOPED_TRACE(name);
    auto presenter = Factory()->CreatePresenter(name);
    // The cast gives null for a missing presenter as well as for another type. EXPECT lets the
    // loop go on to the remaining names.
    EXPECT_NE(dynamic_cast<InlineJSONPresenter*>(presenter.get()), nullptr);
  }
}

}  // namespace
}  // namespace adapters::certificate_presenter
