#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "adapters/control_panel/registry.hpp"
#include "cli/commands.hpp"
#include "fakes/fake_control_panel.hpp"
#include "fakes/scripted_detector.hpp"

namespace cli {
namespace {

TEST(InspectPanelCommand, ProbesAgainWhereTheProcessAlreadyRemembersAPanel) {
  namespace control_panel = adapters::control_panel;
  control_panel::InitRegistry();
  auto detector = std::make_shared<fakes::ScriptedDetector>(core::ports::Detection{"cpanel", true});
  auto configured = std::make_shared<fakes::FakeControlPanel>();
  control_panel::RegisterControlPanel(detector, "cpanel", [] { return std::make_shared<fakes::FakeControlPanel>(); });
  ASSERT_TRUE(control_panel::DetectControlPanel().has_value());
  control_panel::GlobalFactory->RegisterControlPanel("cpanel", [configured] { return configured; });

  Options options;
  std::ostringstream out, err;
  const util::Status ran = NewInspectPanelCommand(options)->Execute({}, out, err);
  ASSERT_TRUE(ran.has_value()) << ran.error().text();
  EXPECT_EQ(detector->asked, 2);
  EXPECT_EQ(configured->configure.calls.size(), 1U);
}

}  // namespace
}  // namespace cli
