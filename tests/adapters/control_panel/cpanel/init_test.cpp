#include "adapters/control_panel/cpanel/init.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "adapters/control_panel/registry.hpp"

namespace adapters::control_panel::cpanel {
namespace {

// Each kind reaches cPanel its own way at the fixed places: the command-line transport runs
// the uapi tool, the web transport goes to the loopback address (nothing of either exists here).
TEST(TransportFactory, BuildsANewTransportOfEachKindOnEveryCall) {
  uapi::TransportFactory factory;
  struct Case {
    const char* name;
    std::function<std::shared_ptr<uapi::UserAPI>()> create;
    const char* reached;
  } cases[] = {
      {"command line", [&] { return factory.CreateCLIUserAPI(); }, "/usr/bin/uapi"},
      {"web", [&] { return factory.CreateWebUserAPI("api-token"); }, "127.0.0.1:2083"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto transport = c.create();
    EXPECT_NE(c.create(), transport);
    auto listed = transport->ListAllDomains(util::CancelToken());
    ASSERT_FALSE(listed);
    EXPECT_NE(listed.error().text().find(c.reached), std::string::npos) << listed.error().text();
  }
}

TEST(InitCPanel, RegistersAConstructorOfNewUnconnectedPanels) {
  InitRegistry();
  InitCPanel();
  const auto first = GlobalFactory->CreateControlPanel("cpanel");
  const auto second = GlobalFactory->CreateControlPanel("cpanel");
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  EXPECT_EQ((*first)->Name(), "cpanel");
  EXPECT_FALSE((*first)->IsConfigured());
  InitRegistry();
}

}  // namespace
}  // namespace adapters::control_panel::cpanel
