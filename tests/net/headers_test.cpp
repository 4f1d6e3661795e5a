/*
 * Checks small HTTP text helpers by input and expected output: the spelling of header names, the
 * recognition of JSON content types, and the form of a URL that goes into logs.
 */
#include "net/headers.hpp"

#include <gtest/gtest.h>

#include "net/url.hpp"

namespace net {
namespace {

TEST(Headers, CanonicalKeysAndJsonContentTypes) {
  EXPECT_EQ(CanonicalHeaderKey("content-TYPE"), "Content-Type");
  EXPECT_EQ(CanonicalHeaderKey("x-agent-run-id"), "X-Agent-Run-Id");
  // A space cannot occur in a header name, so the text comes back untouched.
  EXPECT_EQ(CanonicalHeaderKey("bad name"), "bad name");

  for (const char* json : {"application/json", "Application/JSON; charset=utf-8", "application/problem+json",
                           "text/json", " application/json ;q=1"}) {
    EXPECT_TRUE(IsJsonContentType(json)) << json;
  }
  // Near misses: "json" without a type, in a parameter, or inside a longer subtype.
  for (const char* other : {"", "json", "text/plain", "text/html; note=json", "image/json-ish/x"}) {
    EXPECT_FALSE(IsJsonContentType(other)) << other;
  }
}

TEST(Url, LogFormDropsQueryFragmentAndUserInformation) {
  EXPECT_EQ(UrlForLog("/certificates/list"), "/certificates/list");
  // The port stays; everything from the question mark on goes, and the key with it.
  EXPECT_EQ(UrlForLog("https://127.0.0.1:2083/execute/SSL/install_ssl?key=SECRET&cert=C"),
            "https://127.0.0.1:2083/execute/SSL/install_ssl");
  EXPECT_EQ(UrlForLog("https://user:pw@host/p#frag"), "https://host/p");
  EXPECT_EQ(UrlForLog("relative?token=x"), "relative");
}

}  // namespace
}  // namespace net
