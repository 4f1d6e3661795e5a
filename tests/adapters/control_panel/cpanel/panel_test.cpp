#include "adapters/control_panel/cpanel/panel.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>

#include "adapters/cron/crontab_manager.hpp"
#include "fakes/fake_user_api_factory.hpp"
#include "support/fake_crontab.hpp"
#include "support/in_memory_authority.hpp"
#include "support/trusted_roots.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace adapters::control_panel::cpanel {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testing_support::LogCapture;
using testing_support::TempDir;
using testing_support::WriteFile;

class CPanelTest : public ::testing::Test {
 protected:
  std::shared_ptr<fakes::FakeUserApiFactory> factory = std::make_shared<fakes::FakeUserApiFactory>();
  // Listing fails until a test gives the crontab a table.
  testing_support::FakeCrontab crontab{"crontab: cannot read table"};
  CPanel panel{factory, std::make_shared<adapters::cron::CronManager>()};
  LogCapture log;
};

TEST_F(CPanelTest, ConnectChoosesTheTransportByWhetherACredentialIsGiven) {
  struct Case {
    std::string credentials;
    std::vector<std::string> created;
    const char* line;
  };
  for (const Case& c : {Case{"", {"cli"}, "No credentials provided, using CLI"},
                        Case{"api-token-ABC", {"web"}, "Credentials provided, using Web"},
                        Case{"pass word with spaces", {"web"}, "Credentials provided, using Web"}}) {
    SCOPED_TRACE(c.credentials);
    factory->created.clear();
    factory->webCredentials.clear();
    ASSERT_TRUE(panel.Connect(c.credentials));
    EXPECT_EQ(factory->created, c.created);
    EXPECT_EQ(factory->webCredentials.empty(), c.credentials.empty());
    for (const std::string& given : factory->webCredentials) EXPECT_EQ(given, c.credentials);
    EXPECT_THAT(log.Text(), HasSubstr(std::string("level=debug msg=\"") + c.line + "\""));
  }
}

TEST_F(CPanelTest, ConnectToATransportThatDoesNotAnswerSelectsNoCronManager) {
  factory->web->Refuse("SSL list_certs", "not alive");
  const auto connected = panel.Connect("token");
  ASSERT_FALSE(connected);
  EXPECT_EQ(connected.error().text(), "failed to connect to cPanel");
  EXPECT_THAT(factory->web->calls, ElementsAre("SSL list_certs"));
  EXPECT_FALSE(panel.IsConfigured());
  EXPECT_EQ(panel.ListJobs().error().text(), "failed to connect to cPanel");
}

TEST_F(CPanelTest, RegisterReturnsTheTransportsToken) {
  const auto token = panel.Register("");
  ASSERT_TRUE(token) << token.error().text();
  EXPECT_EQ(*token, "new-api-token");
  EXPECT_THAT(factory->created, ElementsAre("cli"));
  EXPECT_THAT(factory->cli->calls, Contains("Tokens create_full_access"));
}

// The panel names only the token's existence, so the stored credential is taken to be it.
TEST_F(CPanelTest, ATokenThatExistsAlreadyIsTheGivenCredential) {
  factory->web->Refuse("Tokens create_full_access", "cpanel returned zero status: [The token already exists.]");
  const auto token = panel.Register("stored-token");
  ASSERT_TRUE(token) << token.error().text();
  EXPECT_EQ(*token, "stored-token");
  EXPECT_THAT(factory->created, ElementsAre("web"));
}

TEST_F(CPanelTest, FailedTokenRequestFallsBackToWorkingCommandLineTools) {
  factory->web->Refuse("Tokens create_full_access", "token refused");
  const auto token = panel.Register("account-password");
  ASSERT_TRUE(token) << token.error().text();
  EXPECT_EQ(*token, "");
  EXPECT_THAT(factory->created, ElementsAre("web", "cli"));

  // From now on the command-line tools serve the panel and its cron jobs.
  factory->cli->payloads["DomainInfo list_domains"] = testing_support::DomainListing("example.com");
  EXPECT_THAT(*panel.ListUserDomains(), ElementsAre("example.com"));
  ASSERT_TRUE(panel.AddJob("30 * * * *", "/bin/agent cron"));
  EXPECT_THAT(factory->cli->Arguments("Cron add_line", "command"), ElementsAre("/bin/agent cron"));
  EXPECT_THAT(factory->web->calls, Not(::testing::Contains("DomainInfo list_domains")));
}

TEST_F(CPanelTest, RegisterFailsWithTheTokenErrorWhenTheToolsDoNotAnswerEither) {
  factory->web->Refuse("Tokens create_full_access", "token refused");
  factory->cli->Refuse("SSL list_certs", "not alive");
  const auto token = panel.Register("account-password");
  ASSERT_FALSE(token);
  EXPECT_EQ(token.error().text(), "failed to register: token refused");
  ASSERT_NE(token.error().cause(), nullptr);
  EXPECT_EQ(token.error().cause()->text(), "token refused");
}

TEST_F(CPanelTest, CronJobsGoThroughTheApiWhenItCanListThem) {
  factory->cli->Reply("Cron listcron",
                      std::vector<uapi::records::CronJob>{{.Minute = "30",
                                                           .Hour = "*",
                                                           .Day = "*",
                                                           .Month = "*",
                                                           .Weekday = "*",
                                                           .LineKey = "c5e242023f60e1bd37110687338e9e8d",
                                                           .Command = "/a cron"}});
  crontab.SetTable("0 0 * * * from-crontab\n");
  ASSERT_TRUE(panel.Connect(""));
  EXPECT_THAT(*panel.ListJobs(), ElementsAre("30 * * * * /a cron"));
  EXPECT_THAT(log.Text(), Not(HasSubstr("failed to list jobs")));
}

TEST_F(CPanelTest, CronJobsFallBackToTheSystemCrontabWhenTheApiCannotListThem) {
  factory->cli->Refuse("Cron listcron", "cron api down");
  crontab.SetTable("# mine\n0 0 * * * from-crontab\n");
  ASSERT_TRUE(panel.Connect(""));
  EXPECT_THAT(*panel.ListJobs(), ElementsAre("# mine", "0 0 * * * from-crontab"));
  EXPECT_THAT(log.Text(), HasSubstr("level=error msg=\"failed to list jobs using API: cron api down\""));
}

TEST_F(CPanelTest, NoWorkingCronManagerFailsConnectAndRegisterButRegisterStillRanTheTokenRequest) {
  factory->cli->Refuse("Cron listcron", "cron api down");  // and no crontab table at all
  const auto connected = panel.Connect("");
  ASSERT_FALSE(connected);
  EXPECT_EQ(connected.error().text(), "failed to list cron jobs: exit status 1");
  EXPECT_THAT(log.Text(),
              HasSubstr("failed to list jobs using system crontab: failed to list cron jobs: exit status 1"));

  const auto token = panel.Register("");
  ASSERT_FALSE(token);
  EXPECT_EQ(token.error().text(), "failed to list cron jobs: exit status 1");
  EXPECT_THAT(factory->cli->calls, Contains("Tokens create_full_access"));
}

TEST_F(CPanelTest, NewAdapterIsUnconfiguredAndTouchesNothing) {
  EXPECT_FALSE(panel.IsConfigured());
  EXPECT_THAT(factory->created, IsEmpty());
  EXPECT_EQ(panel.TestConnection().error().text(), "failed to connect to cPanel");
  EXPECT_EQ(panel.ListUserDomains().error().text(), "failed to connect to cPanel");
  EXPECT_EQ(panel.RemoveJob("/a cron").error().text(), "failed to connect to cPanel");
  EXPECT_THAT(factory->created, IsEmpty());
  EXPECT_EQ(panel.Name(), "cpanel");
  EXPECT_EQ(panel.Version(), "unknown");

  ASSERT_TRUE(panel.Connect(""));
  EXPECT_TRUE(panel.IsConfigured());
  ASSERT_TRUE(panel.Disconnect());
  EXPECT_TRUE(panel.IsConfigured());  // disconnecting keeps the transport
  EXPECT_EQ(panel.Name(), "cpanel");
  EXPECT_EQ(panel.Version(), "unknown");
}

TEST_F(CPanelTest, CredentialsAndKeysNeverReachTheLog) {
  const std::string password = "Pw-7f3a9c-secret";
  const std::string key_body = "S2V5Qm9keVRoYXRNdXN0TmV2ZXJCZUxvZ2dlZA==";
  factory->web->Refuse("Tokens create_full_access", "token refused");
  ASSERT_TRUE(panel.Register(password));
  ASSERT_TRUE(panel.Connect(password));
  const testing_support::InMemoryAuthority authority;
  const testing_support::TrustedRoots trust(authority.Pem());
  ASSERT_TRUE(panel.InstallPemOnDomain("example.com", authority.Leaf({"example.com"}, -60, 86400) + authority.Pem() +
                                                          "-----BEGIN PRIVATE KEY-----\n" + key_body +
                                                          "\n-----END PRIVATE KEY-----\n"));
  ASSERT_THAT(factory->web->Arguments("SSL install_ssl", "key"), ElementsAre(HasSubstr(key_body)));
  const std::string text = log.Text();
  EXPECT_THAT(text, HasSubstr("Credentials provided, using Web"));
  EXPECT_THAT(text, Not(HasSubstr(password)));
  EXPECT_THAT(text, Not(HasSubstr(key_body)));
}

}  // namespace
}  // namespace adapters::control_panel::cpanel
