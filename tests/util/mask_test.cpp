#include "util/mask.hpp"

#include <gtest/gtest.h>

#include "util/base64.hpp"
#include "util/text.hpp"

namespace util {
namespace {

const std::string kKey = "-----BEGIN RSA PRIVATE KEY-----\nMIIEow\n-----END RSA PRIVATE KEY-----";
const std::string kCert = "-----BEGIN CERTIFICATE-----\nMIIC\n-----END CERTIFICATE-----";

TEST(MaskSecrets, MasksCredentialsAndKeyMaterialOnly) {
  const std::string cert = kCert + "\n";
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
      {"masked in place, layout kept", "{\n  \"token\" : \"t\",\n  \"a\": [1, 2.5e-3]\n}",
       "{\n  \"token\" : \"[masked]\",\n  \"a\": [1, 2.5e-3]\n}"},
      {"numbers and booleans under credential names", R"({"api_key":123,"secret":false,"n":-0.5})",
       R"({"api_key":"[masked]","secret":"[masked]","n":-0.5})"},
      {"name written with escapes", R"({"acc\u0065ss_token":"t","x\"y":"z"})",
       R"({"acc\u0065ss_token":"[masked]","x\"y":"z"})"},
      // What a credential's object or array holds is as secret as the credential.
      {"object under a credential name", R"({"token":{"id":"i","value":"s"},"n":1})", R"({"token":"[masked]","n":1})"},
      {"array under a credential name", R"({"password":["s",{"v":"t"}]})", R"({"password":"[masked]"})"},
      {"credential's array that breaks off", R"({"a":1,"password":["s", x)", R"({"a":1,"password":[masked])"},
      {"credential's object that breaks off", R"({"token":{"v":"s","w": tru)", R"({"token":[masked])"},
      {"key marker written with escapes", R"({"v":["-----BEGIN PRIVATE\u0020KEY-----\nAB"]})", R"({"v":["[masked]"]})"},
      {"trailing text makes it no JSON", R"({"a":"b"} x)", R"({"a":"b"}[masked])"},
      {"broken JSON: what was read whole stays, masked, the rest is hidden",
       R"({"id":"i","token":"t","n":[1,2],"access_token":"abc)",
       R"({"id":"i","token":"[masked]","n":[1,2],"access_token":[masked])"},
      {"broken JSON: a bad member", R"({"accessToken":"t" "x":1})", R"({"accessToken":"[masked]"[masked])"},
      {"text that does not begin as JSON keeps all but key blocks", R"(token: "t" {)", R"(token: "t" {)"},
      {"private key under any name",
       R"({"data":{"text":")" + std::string("-----BEGIN PRIVATE KEY-----\\nAB\\n-----END PRIVATE KEY-----") + R"("}})",
       R"({"data":{"text":"[masked]"}})"},
      {"base64 of a bundle with a key", R"({"content":")" + Base64Encode(kCert + "\n" + kKey) + R"("})",
       R"({"content":"[masked]"})"},
      {"base64 of a certificate stays", R"({"content":")" + Base64Encode(kCert) + R"("})",
       R"({"content":")" + Base64Encode(kCert) + R"("})"},
      // A key's marker lands on each of the three alignments of Base64's groups.
      {"base64 of a key after one byte", R"({"c":")" + Base64Encode("a" + kKey) + R"("})", R"({"c":"[masked]"})"},
      {"base64 of a key after two bytes", R"({"c":")" + Base64Encode("ab" + kKey) + R"("})", R"({"c":"[masked]"})"},
      {"hex text stays", R"({"modulus":"c0ffee0123456789ABCDEF"})", R"({"modulus":"c0ffee0123456789ABCDEF"})"},
      {"plain text key block", "before\n" + kKey + "\nafter " + kCert,
       "before\n-----BEGIN RSA PRIVATE KEY-----[masked]-----END RSA PRIVATE KEY-----\nafter " + kCert},
      {"unterminated key block", "x " + kKey.substr(0, 40), "x -----BEGIN RSA PRIVATE KEY-----[masked]"},
      {"empty", "", ""},
      {"key between certificates",
       cert + "-----BEGIN RSA PRIVATE KEY-----\nSECRET1\nSECRET2\n-----END RSA PRIVATE KEY-----\n" + cert,
       cert + "-----BEGIN RSA PRIVATE KEY-----[masked]-----END RSA PRIVATE KEY-----\n" + cert},
      {"two keys of other kinds",
       "-----BEGIN PRIVATE KEY-----\r\nSECRET1\r\n-----END PRIVATE KEY-----\r\n" + cert +
           "-----BEGIN ENCRYPTED PRIVATE KEY-----\nSECRET2\n-----END ENCRYPTED PRIVATE KEY-----",
       "-----BEGIN PRIVATE KEY-----[masked]-----END PRIVATE KEY-----\r\n" + cert +
           "-----BEGIN ENCRYPTED PRIVATE KEY-----[masked]-----END ENCRYPTED PRIVATE KEY-----"},
      {"key on one line", "-----BEGIN EC PRIVATE KEY-----SECRET1-----END EC PRIVATE KEY-----",
       "-----BEGIN EC PRIVATE KEY-----[masked]-----END EC PRIVATE KEY-----"},
      {"key without its end", cert + "-----BEGIN PRIVATE KEY-----\nSECRET1\nSECRET2\n",
       cert + "-----BEGIN PRIVATE KEY-----[masked]"},
      {"broken begin marker", "-----BEGIN PRIVATE KEY----\nSECRET1\n-----END PRIVATE KEY-----",
       "-----BEGIN [masked]-----END PRIVATE KEY-----"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MaskSecrets(c.body), c.expected);
    if (c.body.find('{') == std::string::npos) {
      EXPECT_EQ(MaskPrivateKeyBlocks(c.body), c.expected);  // text that is no JSON takes this path
    }
  }
}

// The log line's form: what MaskSecrets gives, clipped, whether or not anything was masked,
// with the size of the body as it came.
TEST(MaskAndClip, ClipsTheMaskedBody) {
  const std::string filler(kBodyShownLimit, 'x');
  const std::string straddling(kBodyShownLimit - 20, 'x');
  for (const std::string& body :
       {R"({"a":")" + filler + R"(","token":"secret-value"})", R"({"a":")" + filler + R"("})",
        std::string(R"({"token":"t"})"), filler + "!", R"({"a":")" + straddling + R"(","token":"secret-value"})",
        R"({"token":"secret-value","a":")" + filler + R"("})"}) {
    SCOPED_TRACE(body.size());
    const std::string shown = MaskAndClip(body);
    EXPECT_EQ(shown, Clip(MaskSecrets(body), kBodyShownLimit, body.size()));
    EXPECT_EQ(shown.find("secret-value"), std::string::npos);
  }
  const std::string long_secret = R"({"a":")" + filler + R"(","token":"secret-value"})";
  EXPECT_NE(MaskAndClip(long_secret).find("(" + std::to_string(long_secret.size()) + " bytes)"), std::string::npos);
}

// A long reply is read only as far as it is shown: one that breaks off or goes wrong past that
// point still has the secrets of its shown part masked.
TEST(MaskAndClip, MasksTheShownPartOfAReplyThatGoesWrongLater) {
  const std::string filler(2 * kBodyShownLimit, 'x');
  for (const std::string& body : {R"({"token":"secret-value","a":")" + filler + R"(","b":)",
                                  R"({"token":"secret-value","a":")" + filler + R"("} trailing text)",
                                  R"({"token":"secret-value","a":[")" + filler + R"(",)" + std::string(200, '[')}) {
    SCOPED_TRACE(body.substr(body.size() - 20));
    const std::string shown = MaskAndClip(body);
    EXPECT_EQ(shown.find("secret-value"), std::string::npos);
    EXPECT_TRUE(shown.starts_with(R"({"token":"[masked]","a":)")) << shown.substr(0, 40);
  }
}

TEST(MaskSecrets, HidesWholeAnAnswerTooDeepToRead) {
  const std::string deep =
      R"({"accessToken":"acc-1","x":)" + std::string(200'000, '[') + std::string(200'000, ']') + "}";
  EXPECT_EQ(MaskSecrets(deep), "[masked]");
  EXPECT_EQ(MaskSecrets(std::string(200'000, '{')), "[masked]");
}

TEST(MaskCredentialArguments, KeepsOnlyTheNameOfCredentialArguments) {
  EXPECT_EQ(MaskCredentialArguments({"--output=json", "SSL", "install_ssl", "domain=a.example", "cert=C", "key=K=K",
                                     "key_id=k1", "password=p", "content=a=b"}),
            (std::vector<std::string>{"--output=json", "SSL", "install_ssl", "domain=a.example", "cert=C",
                                      "key=[masked]", "key_id=k1", "password=[masked]", "content=a=b"}));
}

TEST(MaskUrlQueries, MasksQueryAndFragmentOfEveryWebUrl) {
  struct Case {
    const char* text;
    const char* masked;
  } cases[] = {
      {"Get \"https://h.example/api?token=T&x=1\": refused", "Get \"https://h.example/api?[masked]\": refused"},
      {"see http://a/b#k and https://c/d?e", "see http://a/b?[masked] and https://c/d?[masked]"},
      {"no query: https://h.example/api/v1 ftp://x/y?z", "no query: https://h.example/api/v1 ftp://x/y?z"},
      {"is it? yes://q?r", "is it? yes://q?r"},
      {"https://", "https://"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(MaskUrlQueries(c.text), c.masked);
  }
}

}  // namespace
}  // namespace util
