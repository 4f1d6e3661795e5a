#include "adapters/control_panel/cpanel/init.hpp"

#include <gtest/gtest.h>

#include "adapters/control_panel/cpanel/panel.hpp"
#include "adapters/control_panel/cpanel/uapi/cli/command_line_user_api.hpp"
#include "adapters/control_panel/registry.hpp"
#include "fakes/fake_user_api.hpp"

namespace adapters::control_panel::cpanel {
namespace {

TEST(TransportFactory, BuildsTheCommandLineToolsAndAWebTransportOnlyOnceWired) {
  uapi::TransportFactory unwired(nullptr);
  const auto cli = unwired.CreateCLIUserAPI();
  EXPECT_NE(dynamic_cast<uapi::cli::CommandLineUserAPI*>(cli.get()), nullptr);
  EXPECT_NE(unwired.CreateCLIUserAPI(), cli);

  const auto web = unwired.CreateWebUserAPI("token");
  EXPECT_FALSE(web->Alive());
  EXPECT_EQ(web->CreateApiToken(util::CancelToken{}, "token").error().text(), "web transport not available");
  EXPECT_EQ(web->ListJobs(util::CancelToken{}).error().text(), "web transport not available");

  std::vector<std::string> given;
  const auto fake = std::make_shared<fakes::FakeUserAPI>();
  uapi::TransportFactory wired([&](const std::string& credentials) {
    given.push_back(credentials);
    return fake;
  });
  EXPECT_EQ(wired.CreateWebUserAPI("api-token"), fake);
  EXPECT_EQ(given, std::vector<std::string>{"api-token"});
}

TEST(InitCPanel, RegistersAConstructorOfNewUnconnectedPanels) {
  InitRegistry();
  InitCPanel(nullptr);
  const auto first = GlobalFactory->CreateControlPanel("cpanel");
  const auto second = GlobalFactory->CreateControlPanel("cpanel");
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  EXPECT_NE(dynamic_cast<CPanel*>(first->get()), nullptr);
  EXPECT_EQ((*first)->Name(), "cpanel");
  EXPECT_FALSE((*first)->IsConfigured());
  InitRegistry();
}

}  // namespace
}  // namespace adapters::control_panel::cpanel
