#include "app/error_output.hpp"

#include <gtest/gtest.h>

#include "core/models/error.hpp"

namespace app {
namespace {

TEST(ErrorOutput, TerminalGetsThePlainLine) {
  const util::Err err = core::models::NewError("vendor credentials are required", "vendor.noCredentials");
  EXPECT_EQ(FormatFailure(err, true), "Error: vendor credentials are required\n");
}

// A provider's text with controls of every kind: one line, and nothing a terminal acts on.
TEST(ErrorOutput, ControlsInTheTextAreEscapedInBothForms) {
  const std::string hostile =
      "a\r\nb\x1b[2J\x07\x7f\xc2\x9b\xe2\x80\xa8"
      "c";
  const util::Err err = core::models::NewError(hostile, "x.y");
  EXPECT_EQ(FormatFailure(err, true), "Error: a\\r\\nb\\x1b[2J\\a\\x7f\\u009b\\u2028c\n");
  EXPECT_EQ(FormatFailure(err, false),
            "{\"message\":\"a\\r\\nb\\u001b[2J\\u0007\\u007f\\u009b\\u2028c\",\"code\":\"x.y\"}\n");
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
