#include "core/services/bootstrap_manager.hpp"

#include <gtest/gtest.h>

#include "core/models/error.hpp"
#include "fakes/fake_control_panel.hpp"
#include "fakes/fake_interactive.hpp"
#include "fakes/fake_storage.hpp"
#include "fakes/fake_vendor.hpp"

namespace core::services {
namespace {

using Texts = std::vector<std::string>;

struct Fixture {
  std::shared_ptr<fakes::FakeStorage> storage = std::make_shared<fakes::FakeStorage>();
  std::shared_ptr<fakes::FakeInteractive> console = std::make_shared<fakes::FakeInteractive>();
  std::shared_ptr<fakes::FakeControlPanel> panel = std::make_shared<fakes::FakeControlPanel>();
  std::shared_ptr<fakes::FakeVendor> vendor = std::make_shared<fakes::FakeVendor>();
  std::string executable = "/home/u/bin/keelcert-agent";

  std::shared_ptr<BootstrapManager> Manager() {
    return NewBootstrapManager(storage, console, panel, vendor, [this]() -> util::Result<std::string> {
      if (executable.empty()) return util::Fail("no /proc");
      return executable;
    });
  }
  void Stored(const char* vendor_token, const char* panel_token) {
    storage->get_vendor_credentials.fallback =
        vendor_token ? util::Result<std::string>(vendor_token) : util::Fail("vendor credentials not found");
    storage->get_control_panel_credentials.fallback =
        panel_token ? util::Result<std::string>(panel_token) : util::Fail("panel credentials not found");
  }
};

const core::models::Error* Record(const util::Status& status) {
  return status ? nullptr : status.error().Find<core::models::Error>();
}

TEST(BootstrapManager, StoredCredentialsRegisterNothingAndStoreNothing) {
  Fixture f;
  f.Stored("vendor-token", "panel-token");
  ASSERT_TRUE(f.Manager()->Bootstrap("new-jwt", "https://other.example", ""));
  EXPECT_EQ(f.console->write_message.calls,
            (Texts{"Vendor token already exists", "Control panel token already exists"}));
  EXPECT_TRUE(f.vendor->register_.calls.empty());
  EXPECT_TRUE(f.panel->register_.calls.empty());
  EXPECT_TRUE(f.storage->store_vendor_url.calls.empty());
  EXPECT_TRUE(f.storage->store_vendor_credentials.calls.empty());
  EXPECT_TRUE(f.storage->store_panel_credentials.calls.empty());
}

TEST(BootstrapManager, FreshAccountRegistersBothSidesAndStoresTheirCredentials) {
  Fixture f;
  f.Stored(nullptr, "");  // an empty stored panel credential counts as missing
  f.vendor->register_.fallback = std::string("long-lived");
  f.panel->register_.fallback = std::string("cpanel-api-token");
  ASSERT_TRUE(f.Manager()->Bootstrap("jwt", "https://p.example/api", ""));
  EXPECT_EQ(f.vendor->register_.calls, Texts{"jwt"});
  EXPECT_EQ(f.storage->store_vendor_credentials.calls, Texts{"long-lived"});
  EXPECT_EQ(f.storage->store_vendor_url.calls, Texts{"https://p.example/api"});
  EXPECT_EQ(f.panel->register_.calls, Texts{""});
  EXPECT_EQ(f.storage->store_panel_credentials.calls, Texts{"cpanel-api-token"});
  EXPECT_EQ(f.console->write_message.calls, (Texts{"Installing certificate manager", "Vendor registered successfully",
                                                   "Integrated with control panel successfully"}));
  EXPECT_TRUE(f.console->write_error.calls.empty());
}

TEST(BootstrapManager, EmptyTokenWithNoneStoredGivesTheVendorRecordAndLeavesThePanel) {
  Fixture f;
  f.Stored(nullptr, nullptr);
  const auto result = f.Manager()->Bootstrap("", "https://p.example", "");
  const auto* record = Record(result);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->Message, "vendor credentials are required");
  EXPECT_EQ(record->Code, "vendor.noCredentials");
  EXPECT_EQ(f.console->write_error.calls, Texts{"Vendor credentials are required"});
  EXPECT_TRUE(f.panel->register_.calls.empty());
}

TEST(BootstrapManager, VendorFailuresAreReportedAndReturnedUnchanged) {
  struct Case {
    bool register_fails;
    bool store_token_fails;
    bool store_url_fails;
    Texts errors;
    const char* returned;
  } cases[] = {
      {true, false, false, {"Failed to register vendor: request failed: denied"}, "request failed: denied"},
      {false, true, false, {"Failed to get stored vendor credentials: disk full"}, "disk full"},
      {false, false, true, {}, "disk full"},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.Stored(nullptr, nullptr);
    f.vendor->register_.fallback =
        c.register_fails ? util::Result<std::string>(util::Fail("request failed: denied")) : std::string("tok");
    if (c.store_token_fails) f.storage->store_vendor_credentials.fallback = util::Fail("disk full");
    if (c.store_url_fails) f.storage->store_vendor_url.fallback = util::Fail("disk full");
    const auto result = f.Manager()->Bootstrap("jwt", "https://p.example", "");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(), c.returned);
    EXPECT_EQ(f.console->write_error.calls, c.errors);
    EXPECT_TRUE(f.panel->register_.calls.empty());
  }
}

TEST(BootstrapManager, GivenPanelCredentialThatFailsIsReturned) {
  Fixture f;
  f.Stored("tok", nullptr);
  f.panel->register_.fallback = util::Fail("token rejected");
  const auto result = f.Manager()->Bootstrap("", "", "typed-token");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(), "token rejected");
  EXPECT_EQ(f.console->write_error.calls, Texts{"Failed to register control panel: token rejected"});
  EXPECT_TRUE(f.console->ask_for_secret.calls.empty());
}

TEST(BootstrapManager, AutomaticFailureThenTypedCredentialThatAlsoFails) {
  Fixture f;
  f.Stored("tok", nullptr);
  f.panel->register_.queued = {util::Fail("no rights"), util::Fail("token rejected")};
  f.console->ask_for_secret.fallback = std::string("typed");
  const auto result = f.Manager()->Bootstrap("", "", "");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(), "token rejected");
  EXPECT_EQ(f.panel->register_.calls, (Texts{"", "typed"}));
  EXPECT_EQ(f.console->ask_for_secret.calls, Texts{"Please enter your control panel credentials"});
  EXPECT_EQ(f.console->write_error.calls, (Texts{"Failed to register control panel automatically no rights",
                                                 "Failed to register control panel: token rejected"}));
}

TEST(BootstrapManager, AutomaticFailureThenTypedCredentialThatWorks) {
  Fixture f;
  f.Stored("tok", nullptr);
  f.panel->register_.queued = {util::Fail("no rights"), std::string("permanent")};
  f.console->ask_for_secret.fallback = std::string("typed");
  ASSERT_TRUE(f.Manager()->Bootstrap("", "", ""));
  EXPECT_EQ(f.storage->store_panel_credentials.calls, Texts{"permanent"});
}

TEST(BootstrapManager, NoAnswerOrEmptyAnswerGivesThePanelRecordAfterOneQuestion) {
  struct Case {
    util::Result<std::string> answer;
    const char* last_error;
  } cases[] = {
      {std::string(""), "Control panel credentials are required"},
      {util::Fail("interactive: AskForSecret not implemented"),
       "Failed to get control panel credentials: interactive: AskForSecret not implemented"},
      {util::Fail("interrupt"), "Failed to get control panel credentials: interrupt"},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.Stored("tok", nullptr);
    f.panel->register_.fallback = util::Fail("no rights");
    f.console->ask_for_secret.fallback = c.answer;
    const auto result = f.Manager()->Bootstrap("", "", "");
    const auto* record = Record(result);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Message, "control panel credentials are required");
    EXPECT_EQ(record->Code, "panel.noCredentials");
    EXPECT_EQ(f.console->ask_for_secret.calls.size(), 1u);
    EXPECT_EQ(f.console->write_error.calls,
              (Texts{"Failed to register control panel automatically no rights", c.last_error}));
    EXPECT_TRUE(f.storage->store_panel_credentials.calls.empty());
  }
}

TEST(BootstrapManager, StoringThePanelCredentialFails) {
  Fixture f;
  f.Stored("tok", nullptr);
  f.panel->register_.fallback = std::string("");
  f.storage->store_panel_credentials.fallback = util::Fail("read-only file system");
  const auto result = f.Manager()->Bootstrap("", "", "");
  ASSERT_FALSE(result);
  EXPECT_EQ(f.console->write_error.calls, Texts{"Failed to store panel credentials: read-only file system"});
}

TEST(BootstrapManager, SetupCronSchedulesTheAgentAtMinuteThirty) {
  struct Case {
    const char* executable;
    const char* command;
  } cases[] = {
      {"/home/u/bin/keelcert-agent", "/home/u/bin/keelcert-agent cron"},
      {"/home/u/my tools/keelcert-agent", "'/home/u/my tools/keelcert-agent' cron"},
      {"/home/u/a;rm -rf ~/x", "'/home/u/a;rm -rf ~/x' cron"},
      {"/home/u/it's", "'/home/u/it'\\''s' cron"},
      {"/opt/k+e@y%s:v,1=2/agent", "/opt/k+e@y\\%s:v,1=2/agent cron"},
      {"/home/u/50% off/agent", "'/home/u/50'\\%' off/agent' cron"},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.executable = c.executable;
    ASSERT_TRUE(f.Manager()->SetupCron());
    ASSERT_EQ(f.panel->add_job.calls.size(), 1u);
    EXPECT_EQ(f.panel->add_job.calls[0], (std::pair<std::string, std::string>{"30 * * * *", c.command}));
    EXPECT_EQ(f.console->write_message.calls, Texts{"Setting up cron job"});
  }
}

TEST(BootstrapManager, SetupCronFailures) {
  Fixture no_path;
  no_path.executable = "";
  ASSERT_FALSE(no_path.Manager()->SetupCron());
  EXPECT_EQ(no_path.console->write_error.calls, Texts{"Failed to get binary path: no /proc"});
  EXPECT_TRUE(no_path.panel->add_job.calls.empty());

  Fixture failing;
  failing.panel->add_job.fallback = util::Fail("failed to update crontab: exit status 1");
  const auto result = failing.Manager()->SetupCron();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(), "failed to update crontab: exit status 1");
  EXPECT_EQ(failing.console->write_error.calls,
            Texts{"Failed to set up cron job: failed to update crontab: exit status 1"});
}

}  // namespace
}  // namespace core::services
