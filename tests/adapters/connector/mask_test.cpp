#include "adapters/connector/mask.hpp"

#include <gtest/gtest.h>

#include "util/base64.hpp"

namespace adapters::connector {
namespace {

const std::string kKey = "-----BEGIN RSA PRIVATE KEY-----\nMIIEow\n-----END RSA PRIVATE KEY-----";
const std::string kCert = "-----BEGIN CERTIFICATE-----\nMIIC\n-----END CERTIFICATE-----";

TEST(MaskSecrets, MasksCredentialsAndKeyMaterialOnly) {
  struct Case {
    const char* name;
    std::string body;
    std::string expected;
  } cases[] = {
      {"nothing to mask stays byte for byte", R"({ "b":1,  "a":"x" })", R"({ "b":1,  "a":"x" })"},
      {"access token", R"({"accessToken":"t1","id":"i"})", R"({"accessToken":"[masked]","id":"i"})"},
      {"nested token and password", R"({"data":{"token":"t","user_password":"p","n":[{"api_key":"k"}]}})",
       R"({"data":{"token":"[masked]","user_password":"[masked]","n":[{"api_key":"[masked]"}]}})"},
      {"null credential stays null", R"({"token":null})", R"({"token":null})"},
      {"private key under any name",
       R"({"data":{"text":")" + std::string("-----BEGIN PRIVATE KEY-----\\nAB\\n-----END PRIVATE KEY-----") + R"("}})",
       R"({"data":{"text":"[masked]"}})"},
      {"base64 of a bundle with a key", R"({"content":")" + util::Base64Encode(kCert + "\n" + kKey) + R"("})",
       R"({"content":"[masked]"})"},
      {"base64 of a certificate stays", R"({"content":")" + util::Base64Encode(kCert) + R"("})",
       R"({"content":")" + util::Base64Encode(kCert) + R"("})"},
      {"plain text key block", "before\n" + kKey + "\nafter " + kCert, "before\n[masked]\nafter " + kCert},
      {"unterminated key block", "x " + kKey.substr(0, 40), "x [masked]"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MaskSecrets(c.body), c.expected);
  }
}

TEST(MaskSecrets, HidesWholeAnAnswerTooDeepToRead) {
  const std::string deep =
      R"({"accessToken":"acc-1","x":)" + std::string(200'000, '[') + std::string(200'000, ']') + "}";
  EXPECT_EQ(MaskSecrets(deep), "[masked]");
  EXPECT_EQ(MaskSecrets(std::string(200'000, '{')), "[masked]");
}

}  // namespace
}  // namespace adapters::connector
