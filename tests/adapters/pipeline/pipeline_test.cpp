#include "adapters/pipeline/pipeline.hpp"

#include <gtest/gtest.h>

#include <map>

#include "adapters/pipeline/records.hpp"

namespace adapters::pipeline {
namespace {

using Strings = std::vector<std::string>;

// A step that writes into a shared trace when asked and when run; it applies while the
// record's provider state equals `applies_in`, and may move the state on or fail.
class TracingStep : public core::ports::CertificateLifecycleStep {
 public:
  TracingStep(Strings& trace, std::string name, std::string applies_in, std::string moves_to = "", bool fails = false)
      : trace_(trace),
        name_(std::move(name)),
        applies_in_(std::move(applies_in)),
        moves_to_(std::move(moves_to)),
        fails_(fails) {}

  bool ShouldExecute(const core::models::TheCertificate& certificate) override {
    trace_.push_back("ask " + name_);
    return certificate.VendorCertificateInfo != nullptr && certificate.VendorCertificateInfo->State == applies_in_;
  }
  util::Status Execute(core::models::TheCertificate& certificate) override {
    trace_.push_back("run " + name_);
    if (fails_) return util::Fail(name_ + " failed");
    if (!moves_to_.empty()) certificate.VendorCertificateInfo = pipeline_test::Provider(moves_to_);
    return {};
  }

 private:
  Strings& trace_;
  std::string name_, applies_in_, moves_to_;
  bool fails_;
};

struct StepSpec {
  std::string name, applies_in, moves_to;
  bool fails = false;
};

// Each step is asked right before it would run, so later steps see what earlier ones wrote;
// the first error ends the walk and comes back unchanged, keeping what ran before it. The
// cycle names the steps that acted and got through, a failing one left out.
TEST(CertificateLifeCycle, AsksEachStepRightBeforeItWouldRunAndStopsAtTheFirstError) {
  using core::models::DomainAction;
  const std::map<std::string, DomainAction> acts = {
      {"one", DomainAction::Csr}, {"two", DomainAction::Validation}, {"three", DomainAction::Installed}};
  struct Case {
    const char* name;
    std::vector<StepSpec> steps;
    Strings trace;
    const char* error;  // null: the cycle succeeds
    const char* final_state;
    std::vector<DomainAction> acted;
  } cases[] = {
      {"later steps see earlier changes",
       {{"one", "s1", "s2"}, {"two", "s1", ""}, {"three", "s2", "s3"}},
       {"ask one", "run one", "ask two", "ask three", "run three"},
       nullptr,
       "s3",
       {DomainAction::Csr, DomainAction::Installed}},
      {"error after a change keeps the change",
       {{"one", "s1", "s2"}, {"two", "s2", "", true}, {"three", "s2", ""}},
       {"ask one", "run one", "ask two", "run two"},
       "two failed",
       "s2",
       {DomainAction::Csr}},
      {"failing first step",
       {{"one", "s1", "", true}, {"two", "s1", ""}},
       {"ask one", "run one"},
       "one failed",
       "s1",
       {}},
      {"all decline", {{"one", "other", "s2"}, {"two", "other", "s3"}}, {"ask one", "ask two"}, nullptr, "s1", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Strings trace;
    std::vector<Slot> steps;
    for (const StepSpec& step : c.steps) {
      steps.emplace_back(std::make_shared<TracingStep>(trace, step.name, step.applies_in, step.moves_to, step.fails),
                         acts.at(step.name));
    }
    auto cycle = NewCertificateLifeCycle(std::move(steps));
    core::models::TheCertificate certificate{.Domain = "a.example",
                                             .VendorCertificateInfo = pipeline_test::Provider("s1")};

    auto result = cycle->Execute(certificate);
    if (c.error == nullptr) {
      EXPECT_TRUE(result);
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().text(), c.error);
    }
    EXPECT_EQ(trace, c.trace);
    EXPECT_EQ(certificate.VendorCertificateInfo->State, c.final_state);
    EXPECT_EQ(certificate.ControlPanelCertificateInfo, nullptr);
    EXPECT_EQ(cycle->Acted(), c.acted);
  }
}

}  // namespace
}  // namespace adapters::pipeline
