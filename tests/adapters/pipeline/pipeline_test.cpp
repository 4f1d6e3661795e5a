#include "adapters/pipeline/pipeline.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "adapters/pipeline/records.hpp"

namespace adapters::pipeline {
namespace {

using ::testing::ElementsAre;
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

core::models::TheCertificate InState(const std::string& state) {
  return {.Domain = "a.example", .VendorCertificateInfo = pipeline_test::Provider(state)};
}

TEST(CertificateLifeCycle, AsksEachStepRightBeforeItWouldRunSoLaterStepsSeeEarlierChanges) {
  Strings trace;
  auto cycle = NewCertificateLifeCycle({
      std::make_shared<TracingStep>(trace, "one", "s1", "s2"),
      std::make_shared<TracingStep>(trace, "two", "s1"),  // no longer applies once "one" has run
      std::make_shared<TracingStep>(trace, "three", "s2", "s3"),
  });
  auto certificate = InState("s1");

  ASSERT_TRUE(cycle->Execute(certificate));
  EXPECT_THAT(trace, ElementsAre("ask one", "run one", "ask two", "ask three", "run three"));
  EXPECT_EQ(certificate.VendorCertificateInfo->State, "s3");
}

TEST(CertificateLifeCycle, StopsAtTheFirstErrorAndReturnsItUnchanged) {
  Strings trace;
  auto cycle = NewCertificateLifeCycle({
      std::make_shared<TracingStep>(trace, "one", "s1", "s2"),
      std::make_shared<TracingStep>(trace, "two", "s2", "", /*fails=*/true),
      std::make_shared<TracingStep>(trace, "three", "s2"),
  });
  auto certificate = InState("s1");

  auto result = cycle->Execute(certificate);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(), "two failed");
  EXPECT_THAT(trace, ElementsAre("ask one", "run one", "ask two", "run two"));
  EXPECT_EQ(certificate.VendorCertificateInfo->State, "s2");  // what ran before the failure stays
}

TEST(CertificateLifeCycle, FailingFirstStepEndsTheCycleBeforeAnyOtherIsAsked) {
  Strings trace;
  auto cycle = NewCertificateLifeCycle({
      std::make_shared<TracingStep>(trace, "one", "s1", "", /*fails=*/true),
      std::make_shared<TracingStep>(trace, "two", "s1"),
  });
  auto certificate = InState("s1");
  EXPECT_FALSE(cycle->Execute(certificate));
  EXPECT_THAT(trace, ElementsAre("ask one", "run one"));
}

TEST(CertificateLifeCycle, StepsThatAllDeclineLeaveTheRecordUnchanged) {
  Strings trace;
  auto cycle = NewCertificateLifeCycle({
      std::make_shared<TracingStep>(trace, "one", "other", "s2"),
      std::make_shared<TracingStep>(trace, "two", "other", "s3"),
  });
  auto certificate = InState("s1");
  const auto before = certificate.VendorCertificateInfo;

  ASSERT_TRUE(cycle->Execute(certificate));
  EXPECT_THAT(trace, ElementsAre("ask one", "ask two"));
  EXPECT_EQ(certificate.VendorCertificateInfo, before);
  EXPECT_EQ(certificate.ControlPanelCertificateInfo, nullptr);
}

}  // namespace
}  // namespace adapters::pipeline
