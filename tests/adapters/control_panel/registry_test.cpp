#include "adapters/control_panel/registry.hpp"

#include <gtest/gtest.h>

#include "fakes/fake_control_panel.hpp"
#include "fakes/scripted_detector.hpp"

namespace adapters::control_panel {
namespace {

using fakes::ScriptedDetector;

PanelConstructor NewFake() {
  return [] { return std::make_shared<fakes::FakeControlPanel>(); };
}

TEST(ControlPanelRegistry, FirstDetectorThatAnswersYesNamesTheKind) {
  Registry registry;
  Factory factory;
  auto absent = std::make_shared<ScriptedDetector>(core::ports::Detection{"unknown", false});
  auto present = std::make_shared<ScriptedDetector>(core::ports::Detection{"cpanel", true});
  auto later = std::make_shared<ScriptedDetector>(core::ports::Detection{"other", true});
  registry.RegisterDetector(absent);
  registry.RegisterDetector(present);
  registry.RegisterDetector(later);
  std::shared_ptr<core::ports::ControlPanel> built;
  factory.RegisterControlPanel("cpanel", [&built] { return built = std::make_shared<fakes::FakeControlPanel>(); });

  auto panel = registry.DetectControlPanel(factory);
  ASSERT_TRUE(panel.has_value()) << panel.error().text();
  EXPECT_EQ(*panel, built);
  EXPECT_EQ(absent->asked, 1);
  EXPECT_EQ(later->asked, 0);
}

TEST(ControlPanelRegistry, NothingDetectedOrKindWithoutConstructor) {
  Registry registry;
  Factory factory;
  registry.RegisterDetector(std::make_shared<ScriptedDetector>(core::ports::Detection{"unknown", false}));
  EXPECT_EQ(registry.DetectControlPanel(factory).error().text(), "no supported control panel detected");

  registry.RegisterDetector(std::make_shared<ScriptedDetector>(core::ports::Detection{"cpanel", true}));
  EXPECT_EQ(registry.DetectControlPanel(factory).error().text(), "unsupported control panel type");
  EXPECT_EQ(factory.CreateControlPanel("plesk-like").error().text(), "unsupported control panel type");
}

TEST(ControlPanelRegistry, LaterConstructorForTheSameKindReplacesTheEarlier) {
  Factory factory;
  auto first = std::make_shared<fakes::FakeControlPanel>();
  auto second = std::make_shared<fakes::FakeControlPanel>();
  factory.RegisterControlPanel("cpanel", [first] { return first; });
  factory.RegisterControlPanel("cpanel", [second] { return second; });
  EXPECT_EQ(*factory.CreateControlPanel("cpanel"), second);
}

TEST(ControlPanelRegistry, PackageLevelDetectionIsRememberedOnlyOnceItSucceeds) {
  InitRegistry();
  auto detector = std::make_shared<ScriptedDetector>(core::ports::Detection{"unknown", false});
  RegisterControlPanel(detector, "cpanel", NewFake());

  EXPECT_EQ(DetectControlPanel().error().text(), "no supported control panel detected");
  detector->answer = {"cpanel", true};
  auto first = DetectControlPanel();
  auto second = DetectControlPanel();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, *second);
  EXPECT_EQ(detector->asked, 2);

  // The registry itself always probes afresh and builds a new panel.
  auto fresh = GlobalRegistry->DetectControlPanel(*GlobalFactory);
  ASSERT_TRUE(fresh.has_value());
  EXPECT_NE(*fresh, *first);
  EXPECT_EQ(detector->asked, 3);
}

}  // namespace
}  // namespace adapters::control_panel
