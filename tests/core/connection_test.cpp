/*
 * Checks the call order, error handling and logging of ConnectionService, with fakes in place of
 * storage, control panel, vendor and console. A test builds a Ports, changes the canned answers it
 * cares about, then asks Service() for a service and calls Connect or Disconnect. The outcome is
 * read back from the shared journal, the arguments the fakes recorded and the captured log. The
 * journal comparisons are exact, so an extra, missing or reordered port call fails the test.
 */
#include "core/services/connection.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fakes/fake_control_panel.hpp"
#include "fakes/fake_interactive.hpp"
#include "fakes/fake_storage.hpp"
#include "fakes/fake_vendor.hpp"
#include "support/log_capture.hpp"

namespace core::services {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing_support::LogCapture;
using util::Level;

// All four fakes write into one journal, so the order of calls across ports shows.
struct Ports {
  std::shared_ptr<fakes::FakeStorage> store = std::make_shared<fakes::FakeStorage>();
  std::shared_ptr<fakes::FakeControlPanel> panel = std::make_shared<fakes::FakeControlPanel>();
  std::shared_ptr<fakes::FakeVendor> vendor = std::make_shared<fakes::FakeVendor>();
  std::shared_ptr<fakes::FakeInteractive> console = std::make_shared<fakes::FakeInteractive>();
  fakes::Journal journal = fakes::NewJournal();

  // The member initialisers have already run here, so the fakes and the journal exist. The two
  // tokens differ so that a test can tell if they reach the wrong port.
  Ports() {
    store->journal = panel->journal = vendor->journal = console->journal = journal;
    store->get_control_panel_credentials.fallback = "panel-token";
    store->get_vendor_credentials.fallback = "vendor-token";
  }
  // Builds a new service on every call. A test may therefore call Disconnect on a service that
  // never connected, and nothing carries over between calls except what the fakes hold.
  std::unique_ptr<ConnectionService> Service() { return NewConnectionService(store, panel, vendor, console); }
};

TEST(ConnectionService, ConnectReadsBothCredentialsThenConnectsPanelAndVendor) {
  LogCapture log;
  Ports ports;
  ASSERT_TRUE(ports.Service()->Connect());

  EXPECT_THAT(*ports.journal, ElementsAre("Storage.Open", "Storage.GetControlPanelCredentials",
                                          "Storage.GetVendorCredentials", "ControlPanel.Connect", "Vendor.Connect"));
  EXPECT_THAT(ports.panel->connect.calls, ElementsAre("panel-token"));
  EXPECT_THAT(ports.vendor->connect.calls, ElementsAre("vendor-token"));
  EXPECT_THAT(log.Entries(), ElementsAre(LogCapture::Entry(Level::Debug, "Opening storage..."),
                                         LogCapture::Entry(Level::Debug, "Retrieving credentials..."),
                                         LogCapture::Entry(Level::Debug, "Connecting to control panel..."),
                                         LogCapture::Entry(Level::Debug, "Connecting to vendor..."),
                                         LogCapture::Entry(Level::Debug, "Connections established successfully.")));
}

// Connect hands the panel whatever storage returned and leaves it to the panel to judge the value.
TEST(ConnectionService, EmptyPanelCredentialIsPassedOn) {
  Ports ports;
  ports.store->get_control_panel_credentials.fallback = "";
  ASSERT_TRUE(ports.Service()->Connect());
  EXPECT_THAT(ports.panel->connect.calls, ElementsAre(""));
}

// Each case breaks one step. Its calls list ends with the step that failed, so no later port may
// be touched, and the exact comparison also means that Connect makes no closing or disconnecting
// call of its own after a failure.
TEST(ConnectionService, EachFailureWritesItsMessageAndReturnsThePortsErrorUnchanged) {
  struct Case {
    const char* error;
    // A plain function pointer takes only lambdas without captures, which is why the error text is
    // passed in as an argument.
    void (*breaks)(Ports&, const char* error);
    const char* message;
    std::vector<std::string> calls;
  } cases[] = {
      {"open failed",
       [](Ports& p, const char* e) { p.store->open.fallback = util::Fail(e); },
       "Could not open storage",
       {"Storage.Open"}},
      {"panel credentials not found",
       [](Ports& p, const char* e) { p.store->get_control_panel_credentials.fallback = util::Fail(e); },
       "Could not get control panel credentials",
       {"Storage.Open", "Storage.GetControlPanelCredentials"}},
      // A missing provider token is reported before the panel is contacted.
      {"vendor credentials not found",
       [](Ports& p, const char* e) { p.store->get_vendor_credentials.fallback = util::Fail(e); },
       "Could not get vendor credentials",
       {"Storage.Open", "Storage.GetControlPanelCredentials", "Storage.GetVendorCredentials"}},
      {"panel refused",
       [](Ports& p, const char* e) { p.panel->connect.fallback = util::Fail(e); },
       "Could not connect to control panel",
       {"Storage.Open", "Storage.GetControlPanelCredentials", "Storage.GetVendorCredentials", "ControlPanel.Connect"}},
      {"vendor refused",
       [](Ports& p, const char* e) { p.vendor->connect.fallback = util::Fail(e); },
       "Could not connect to vendor",
       {"Storage.Open", "Storage.GetControlPanelCredentials", "Storage.GetVendorCredentials", "ControlPanel.Connect",
        "Vendor.Connect"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    // Fresh fakes for each case, or the failure set by one case would still be in force in the
    // next.
    Ports ports;
    c.breaks(ports, c.error);
    auto connected = ports.Service()->Connect();
    ASSERT_FALSE(connected);

    std::vector<std::string> expected_calls = c.calls;
    // The console message comes after the failing call, for example Storage.Open and then
    // Interactive.WriteError when the storage does not open.
    expected_calls.push_back("Interactive.WriteError");
    EXPECT_THAT(*ports.journal, ::testing::ContainerEq(expected_calls));
    EXPECT_THAT(ports.console->write_error.calls, ElementsAre(c.message));
    EXPECT_EQ(connected.error().text(), c.error);
  }
}

// The order is the reverse of Connect, with storage last. A failing step must not stop the ones
// after it, and the failures show up neither on the console nor among the captured log entries.
TEST(ConnectionService, DisconnectClosesAllThreeInOrderEvenWhenEachFails) {
  LogCapture log;
  Ports ports;
  ports.vendor->disconnect.fallback = util::Fail("vendor gone");
  ports.panel->disconnect.fallback = util::Fail("panel gone");
  ports.store->close.fallback = util::Fail("disk full");

  ports.Service()->Disconnect();

  EXPECT_THAT(*ports.journal, ElementsAre("Vendor.Disconnect", "ControlPanel.Disconnect", "Storage.Close"));
  EXPECT_THAT(ports.console->write_error.calls, IsEmpty());
  EXPECT_THAT(log.Entries(), ElementsAre(LogCapture::Entry(Level::Debug, "Disconnecting from vendor..."),
                                         LogCapture::Entry(Level::Debug, "Disconnecting from control panel..."),
                                         LogCapture::Entry(Level::Debug, "Closing storage..."),
                                         LogCapture::Entry(Level::Debug, "All connections closed.")));
}

}  // namespace
}  // namespace core::services
