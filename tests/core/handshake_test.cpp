/*
 * Pins how the handshake narrows the control panel's domain list to the domains the provider has
 * certificates for. Each test scripts the answers of two fakes through their fallback values, runs
 * Handshake() on a new service, then checks the returned list or error, and where it matters the
 * calls the provider received and the debug log. The panel is asked first and its list is what the
 * provider filters, so an error in the first step must leave the second unrun.
 */
#include "core/services/handshake.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fakes/fake_control_panel.hpp"
#include "fakes/fake_vendor.hpp"
#include "support/log_capture.hpp"

namespace core::services {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing_support::LogCapture;
using util::Level;
using Strings = std::vector<std::string>;

struct HandshakeTest : ::testing::Test {
  std::shared_ptr<fakes::FakeVendor> vendor = std::make_shared<fakes::FakeVendor>();
  std::shared_ptr<fakes::FakeControlPanel> panel = std::make_shared<fakes::FakeControlPanel>();
  LogCapture log;
};

TEST_F(HandshakeTest, OneBareRecordPerDomainTheProviderKnowsInTheProvidersOrder) {
  panel->list_user_domains.fallback = Strings{"a.example", "b.example", "c.example"};
  // The answer lacks b.example and is in another order than the panel's list, so the result can
  // match only if it follows the provider's answer.
  vendor->filter_domains_with_certificates.fallback = Strings{"c.example", "a.example"};

  auto certificates = NewHandshakeService(vendor, panel)->Handshake();

  ASSERT_TRUE(certificates) << certificates.error().text();
  ASSERT_EQ(certificates->size(), 2u);
  EXPECT_EQ((*certificates)[0].Domain, "c.example");
  EXPECT_EQ((*certificates)[1].Domain, "a.example");
  for (const auto& certificate : *certificates) {
    EXPECT_EQ(certificate.ControlPanelCertificateInfo, nullptr);
    EXPECT_EQ(certificate.VendorCertificateInfo, nullptr);
  }
  // The provider must get the panel's full list in one call; filtering or splitting it beforehand
  // would change this record.
  EXPECT_THAT(vendor->filter_domains_with_certificates.calls,
              ElementsAre(Strings{"a.example", "b.example", "c.example"}));
  EXPECT_THAT(
      log.Entries(),
      ElementsAre(LogCapture::Entry(Level::Debug, "Domains from the control panel: [a.example b.example c.example]"),
                  LogCapture::Entry(Level::Debug, "Domains from the vendor: [c.example a.example]")));
}

TEST_F(HandshakeTest, NoDomainKnownToTheProviderIsAnEmptyListAndNoError) {
  panel->list_user_domains.fallback = Strings{"a.example"};
  vendor->filter_domains_with_certificates.fallback = Strings{};
  auto certificates = NewHandshakeService(vendor, panel)->Handshake();
  ASSERT_TRUE(certificates);
  EXPECT_THAT(*certificates, IsEmpty());
}

TEST_F(HandshakeTest, FailingListingIsLoggedAsEmptyAndReturnedUnchanged) {
  panel->list_user_domains.fallback = util::Fail("listing failed");
  auto certificates = NewHandshakeService(vendor, panel)->Handshake();
  ASSERT_FALSE(certificates);
  EXPECT_EQ(certificates.error().text(), "listing failed");
  // With no list from the panel there is nothing to ask the provider about.
  EXPECT_THAT(vendor->filter_domains_with_certificates.calls, IsEmpty());
  EXPECT_THAT(log.Entries(), ElementsAre(LogCapture::Entry(Level::Debug, "Domains from the control panel: []")));
}

// The first log entry still shows the panel's list, because it is the second step that fails; the
// empty brackets stand for the failed filter.
TEST_F(HandshakeTest, FailingProviderFilterIsLoggedAsEmptyAndReturnedUnchanged) {
  panel->list_user_domains.fallback = Strings{"a.example"};
  vendor->filter_domains_with_certificates.fallback = util::Fail("filter failed");
  auto certificates = NewHandshakeService(vendor, panel)->Handshake();
  ASSERT_FALSE(certificates);
  EXPECT_EQ(certificates.error().text(), "filter failed");
  EXPECT_THAT(log.Entries(), ElementsAre(LogCapture::Entry(Level::Debug, "Domains from the control panel: [a.example]"),
                                         LogCapture::Entry(Level::Debug, "Domains from the vendor: []")));
}

}  // namespace
}  // namespace core::services
