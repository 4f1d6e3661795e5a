#include "adapters/control_panel/cpanel/init.hpp"

#include <gtest/gtest.h>

#include "adapters/control_panel/cpanel/panel.hpp"
#include "adapters/control_panel/cpanel/uapi/cli/command_line_user_api.hpp"
#include "adapters/control_panel/cpanel/uapi/web/user_web_api.hpp"
#include "adapters/control_panel/registry.hpp"

namespace adapters::control_panel::cpanel {
namespace {

TEST(TransportFactory, BuildsANewTransportOfEachKindOnEveryCall) {
  uapi::TransportFactory factory;
  const auto cli = factory.CreateCLIUserAPI();
  EXPECT_NE(dynamic_cast<uapi::cli::CommandLineUserAPI*>(cli.get()), nullptr);
  EXPECT_NE(factory.CreateCLIUserAPI(), cli);

  const auto web = factory.CreateWebUserAPI("api-token");
  EXPECT_NE(dynamic_cast<uapi::web::UserWebAPI*>(web.get()), nullptr);
  EXPECT_NE(factory.CreateWebUserAPI("api-token"), web);
}

TEST(InitCPanel, RegistersAConstructorOfNewUnconnectedPanels) {
  InitRegistry();
  InitCPanel();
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
