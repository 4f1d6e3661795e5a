#include "app/error_output.hpp"

#include <gtest/gtest.h>

#include "core/models/error.hpp"

namespace app {
namespace {

TEST(ErrorOutput, TerminalGetsThePlainLine) {
  const util::Err err = core::models::NewError("vendor credentials are required", "vendor.noCredentials");
  EXPECT_EQ(FormatFailure(err, true), "Error: vendor credentials are required\n");
}

TEST(ErrorOutput, RecordFoundAnywhereInTheChainIsPrintedAsJson) {
  const util::Err record = core::models::NewError("panel <creds> & more", "panel.noCredentials");
  const util::Err wrapped = util::Err::Wrap("outer: " + record.text(), util::Err::Wrap("middle", record));
  EXPECT_EQ(FormatFailure(wrapped, false),
            "{\"message\":\"panel \\u003ccreds\\u003e \\u0026 more\",\"code\":\"panel.noCredentials\"}\n");
}

TEST(ErrorOutput, WithoutRecordTheWholeLineBecomesTheErrorMember) {
  const util::Err plain = util::Err::Wrap("failed to read config file: x < y", util::Err::Make("x < y"));
  EXPECT_EQ(FormatFailure(plain, false), "{\"error\": \"Error: failed to read config file: x \\u003c y\"}\n");
  EXPECT_EQ(FormatFailure(util::Err::Make("vendor url not found"), false),
            "{\"error\": \"Error: vendor url not found\"}\n");
}

}  // namespace
}  // namespace app
