#include "adapters/connector/connector.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <mutex>

#include "adapters/connector/authorizers/bearer_authorizer.hpp"
#include "support/https_server.hpp"
#include "support/log_capture.hpp"
#include "util/is_success.hpp"
#include "util/json.hpp"

namespace adapters::connector {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using testing_support::HttpsServer;

// A record with one text member, "text", to send and to receive.
struct TextRecord : core::ports::JsonRecord {
  std::string Text{};

  util::Result<std::string> EncodeJson() const override {
    return util::json::DumpHtmlSafe(util::json::OrderedJson{{"text", Text}});
  }
  util::Status DecodeJson(std::string_view body) override {
    auto parsed = util::json::Parse(body);
    if (!parsed) return std::unexpected(parsed.error());
    return util::json::ReadString(*parsed, "text", Text);
  }
};

struct Seen {
  std::string Method;
  std::string Target;  // path and query as sent
  std::string Body;
  httplib::Headers Headers;
};

std::string HeaderOf(const Seen& seen, const char* name) {
  auto it = seen.Headers.find(name);
  return it == seen.Headers.end() ? "(absent)" : it->second;
}

// A server that answers /reply?status=N&type=T&body=B[&z=CODE] as told and records
// every request it gets.
class ConnectorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(InitHttpClient()); }

  void SetUp() override {
    auto record = [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mu_);
      std::string target = req.path;
      if (!req.params.empty()) target += "?" + httplib::detail::params_to_query_str(req.params);
      seen_.push_back({req.method, target, req.body, req.headers});
      if (req.path != "/reply") return;
      res.status = std::stoi(req.get_param_value("status"));
      if (req.has_param("z")) res.set_header("z-error-code", req.get_param_value("z"));
      res.set_content(req.get_param_value("body"), req.has_param("type") ? req.get_param_value("type") : "text/plain");
    };
    // Specific routes first: the server takes the first pattern that matches.
    server_.Routes().Get("/login", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Set-Cookie", "session=abc123; Path=/");
      res.set_redirect("/home");
    });
    server_.Routes().Get("/home", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.get_header_value("Cookie"), "text/plain");
    });
    server_.Routes().Get(".*", record);
    server_.Routes().Post(".*", record);
    server_.Routes().Put(".*", record);
    server_.Start();
  }

  std::shared_ptr<Connector> Client() {
    auto client = NewHTTPConnector(true);
    client->SetBaseURL(server_.BaseUrl());
    return client;
  }

  Seen Last() {
    std::lock_guard lock(mu_);
    return seen_.empty() ? Seen{} : seen_.back();
  }

  static std::string Reply(int status, const std::string& body, const std::string& extra = "") {
    return "/reply?status=" + std::to_string(status) + "&body=" + httplib::detail::encode_query_param(body) + extra;
  }

  HttpsServer server_;
  std::mutex mu_;
  std::vector<Seen> seen_;
};

TEST_F(ConnectorTest, JoinsBaseUrlAndPathWithExactlyOneSlash) {
  struct Case {
    std::string base_suffix;
    std::string path;
  } cases[] = {
      {"/api/v1", "/certificates/list"}, {"/api/v1/", "/certificates/list"}, {"/api/v1///", "/certificates/list"},
      {"/api/v1", "certificates/list"},  {"/api/v1//", "certificates/list"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base_suffix + " + " + c.path);
    auto client = NewHTTPConnector(true);
    client->SetBaseURL(server_.BaseUrl() + c.base_suffix);
    ASSERT_TRUE(client->NewRequest()->Post(c.path));
    EXPECT_EQ(Last().Target, "/api/v1/certificates/list");
  }
}

TEST_F(ConnectorTest, SendsAbsoluteUrlUnchanged) {
  auto client = NewHTTPConnector(true);
  client->SetBaseURL("https://base.invalid/ignored");
  ASSERT_TRUE(client->NewRequest()->Get(server_.BaseUrl() + "/execute/SSL/list?a=1&b=2"));
  EXPECT_EQ(Last().Target, "/execute/SSL/list?a=1&b=2");
}

TEST_F(ConnectorTest, JudgesEveryReplyByStatusAndErrorCodeHeader) {
  struct Case {
    std::string url;
    int status;
    bool is_error;
    std::string failure;  // empty for success
  } cases[] = {
      {Reply(200, " {\"message\":\"denied\"}\n", "&z=E42"), 200, true, "request failed: {\"message\":\"denied\"}"},
      {Reply(200, "fine", "&z="), 200, false, ""},
      {Reply(200, "fine"), 200, false, ""},
      {Reply(201, "made"), 201, false, ""},
      {Reply(204, ""), 204, false, ""},
      {Reply(302, "moved nowhere"), 302, false, ""},
      {Reply(400, "\t bad input \n"), 400, true, "request failed: bad input"},
      {Reply(404, "no such thing"), 404, true, "request failed: no such thing"},
      {Reply(500, ""), 500, true, "request failed: "},
  };
  auto client = Client();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto outcome = client->NewRequest()->Get(c.url);
    ASSERT_TRUE(outcome) << outcome.error().text();
    EXPECT_EQ((*outcome)->StatusCode(), c.status);
    EXPECT_EQ((*outcome)->IsError(), c.is_error);
    EXPECT_EQ((*outcome)->IsSuccess(), !c.is_error);
    auto judged = util::IsSuccess(outcome);
    if (c.failure.empty()) {
      EXPECT_TRUE(judged);
    } else {
      ASSERT_FALSE(judged);
      EXPECT_EQ(judged.error().text(), c.failure);
    }
  }
}

TEST_F(ConnectorTest, RefusedConnectionIsAnExecutionFailure) {
  auto client = NewHTTPConnector(true);
  client->SetBaseURL("https://127.0.0.1:" + std::to_string(testing_support::UnusedLoopbackPort()));
  auto outcome = client->NewRequest()->Post("/certificates/list?token=abc");
  ASSERT_FALSE(outcome);
  auto judged = util::IsSuccess(outcome);
  ASSERT_FALSE(judged);
  EXPECT_EQ(judged.error().text(), "request execution failed: " + outcome.error().text());
  ASSERT_NE(judged.error().cause(), nullptr);
  EXPECT_EQ(judged.error().cause()->text(), outcome.error().text());
  EXPECT_THAT(outcome.error().text(), StartsWith("Post \"https://127.0.0.1:"));
  EXPECT_THAT(outcome.error().text(), Not(HasSubstr("token=abc")));
}

TEST_F(ConnectorTest, AppliesBasicAuthThenLetsAUsableTokenReplaceIt) {
  struct Case {
    const char* name;
    bool basic;
    std::string scheme;
    std::string token;
    std::string expected;  // empty: no header at all
  } cases[] = {
      {"basic only", true, "Bearer", "", "Basic dXNlcjpwQHNz"},
      {"token replaces basic", true, "Bearer", "tok-1", "Bearer tok-1"},
      {"bearer token", false, "Bearer", "tok-1", "Bearer tok-1"},
      {"cpanel token", false, "cpanel", "user:ABCDEF0123456789ABCDEF0123456789",
       "cpanel user:ABCDEF0123456789ABCDEF0123456789"},
      {"surrounding space trimmed", false, "Bearer", " tok-1 ", "Bearer  tok-1"},
      {"empty scheme leaves the token", false, "", "tok-1", "tok-1"},
      {"blank token sends nothing", false, "Bearer", "   ", ""},
      {"blank token keeps basic", true, "Bearer", "  ", "Basic dXNlcjpwQHNz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto client = Client();
    if (c.basic) client->SetBasicAuth("user", "p@ss");
    client->SetAuthScheme(c.scheme).SetAuthToken(c.token);
    ASSERT_TRUE(client->NewRequest()->Get("/auth"));
    const Seen seen = Last();
    ASSERT_EQ(seen.Headers.count("Authorization"), c.expected.empty() ? 0u : 1u);
    if (!c.expected.empty()) {
      EXPECT_EQ(HeaderOf(seen, "Authorization"), c.expected);
    }
  }
}

TEST_F(ConnectorTest, RequestKeepsTheSchemeItWasMadeWithButSendsTheCurrentToken) {
  auto client = Client();
  authorizers::BearerAuthorizer first("registration-token");
  client->SetAuthorizer(first);
  auto request = client->NewRequest();
  client->SetAuthScheme("cpanel").SetAuthToken("later-token");
  ASSERT_TRUE(request->Get("/auth"));
  EXPECT_EQ(HeaderOf(Last(), "Authorization"), "Bearer later-token");
  ASSERT_TRUE(client->NewRequest()->Get("/auth"));
  EXPECT_EQ(HeaderOf(Last(), "Authorization"), "cpanel later-token");
}

TEST_F(ConnectorTest, SendsHtmlSafeJsonBodyOnlyWhenOneIsSet) {
  auto client = Client();
  TextRecord body;
  body.Text = "<a & b>";
  ASSERT_TRUE(client->NewRequest()->SetBody(body).Put("/with-body"));
  Seen seen = Last();
  EXPECT_EQ(seen.Method, "PUT");
  EXPECT_EQ(seen.Body, R"({"text":"\u003ca \u0026 b\u003e"})");
  EXPECT_EQ(HeaderOf(seen, "Content-Type"), "application/json");

  ASSERT_TRUE(client->NewRequest()->Post("/without-body"));
  seen = Last();
  EXPECT_EQ(seen.Method, "POST");
  EXPECT_EQ(seen.Body, "");
  EXPECT_EQ(seen.Headers.count("Content-Type"), 0u);

  // A body must not leak into the next request of the same client.
  ASSERT_TRUE(client->NewRequest()->Get("/plain"));
  seen = Last();
  EXPECT_EQ(seen.Method, "GET");
  EXPECT_EQ(seen.Body, "");
}

TEST_F(ConnectorTest, DefaultHeadersTakeCanonicalNamesAndTheLastValue) {
  auto client = Client();
  client->SetHeader("x-agent-run", "first").SetHeader("X-AGENT-RUN", "second");
  ASSERT_TRUE(client->NewRequest()->Get("/headers"));
  const Seen seen = Last();
  ASSERT_EQ(seen.Headers.count("X-Agent-Run"), 1u);
  EXPECT_EQ(HeaderOf(seen, "X-Agent-Run"), "second");
}

TEST_F(ConnectorTest, RefusesHeaderValuesThatWouldStartAnotherHeader) {
  auto client = Client();
  client->SetAuthToken("tok\r\nX-Injected: yes");
  auto outcome = client->NewRequest()->Get("/headers");
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().text(), "invalid header field value for \"Authorization\"");
}

TEST_F(ConnectorTest, DecodesJsonBodiesByStatusClass) {
  struct Case {
    const char* name;
    std::string url;
    bool executes;
    std::string result;
    std::string error;
  } cases[] = {
      {"success into result", Reply(200, R"({"text":"hi"})", "&type=application/json"), true, "hi", ""},
      {"json with parameters", Reply(201, R"({"text":"hi"})", "&type=application/json%3B%20charset%3Dutf-8"), true,
       "hi", ""},
      {"not json: left alone", Reply(200, R"({"text":"hi"})", "&type=text/plain"), true, "", ""},
      {"error code still decoded", Reply(200, R"({"text":"hi"})", "&type=application/json&z=E1"), true, "hi", ""},
      {"failure into error", Reply(400, R"({"text":"no"})", "&type=application/json"), true, "", "no"},
      {"undecodable failure body", Reply(500, "<html>", "&type=application/json"), true, "", ""},
      {"undecodable success body", Reply(200, "{", "&type=application/json"), false, "", ""},
      {"wrong member type", Reply(200, R"({"text":5})", "&type=application/json"), false, "", ""},
  };
  auto client = Client();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TextRecord result;
    TextRecord error;
    auto outcome = client->NewRequest()->SetResult(&result).SetError(&error).Get(c.url);
    EXPECT_EQ(outcome.has_value(), c.executes);
    EXPECT_EQ(result.Text, c.result);
    EXPECT_EQ(error.Text, c.error);
    if (outcome) {
      EXPECT_EQ((*outcome)->Result(), &result);
    }
    if (!c.executes) {
      EXPECT_THAT(util::IsSuccess(outcome).error().text(), StartsWith("request execution failed: "));
    }
  }
}

TEST_F(ConnectorTest, FollowsRedirectsAndSendsCookiesBack) {
  auto client = Client();
  auto outcome = client->NewRequest()->Get("/login");
  ASSERT_TRUE(outcome);
  EXPECT_EQ((*outcome)->StatusCode(), 200);
  EXPECT_EQ((*outcome)->String(), "session=abc123");
  ASSERT_TRUE(client->NewRequest()->Get("/later"));
  const Seen later = Last();
  ASSERT_EQ(later.Headers.count("Cookie"), 1u);
  EXPECT_EQ(HeaderOf(later, "Cookie"), "session=abc123");
}

TEST_F(ConnectorTest, ReusesOneConnectionForManyRequests) {
  auto client = Client();
  constexpr int kRequests = 200;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRequests; ++i) ASSERT_TRUE(util::IsSuccess(client->NewRequest()->Post(Reply(200, "ok"))));
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(server_.AcceptedConnections(), 1);
  std::cout << kRequests << " requests over " << server_.AcceptedConnections()
            << " connection(s): " << static_cast<int>(kRequests / took.count()) << " requests per second\n";
}

TEST_F(ConnectorTest, DebugLinesCarryNeitherQueryNorSecretsOfTheReply) {
  const std::string key_pem =
      "-----BEGIN PRIVATE KEY-----\nMIIBVgIBADANBgkqhkiG9w0BAQEFAASCAUAwggE8\n-----END PRIVATE KEY-----\n";
  const std::string reply = R"({"accessToken":"acc-SECRET-1","data":{"text":")" +
                            util::json::DumpHtmlSafe(util::json::Json(key_pem)).substr(1) + R"(},"id":"visible-id"})";
  testing_support::LogCapture log;
  auto client = Client();
  client->SetBasicAuth("user", "pw-SECRET-2");
  ASSERT_TRUE(client->NewRequest()->Get(Reply(200, reply, "&type=application/json&key=KEY-SECRET-3")));
  const std::string text = log.Text();
  EXPECT_THAT(text, HasSubstr("Request: GET /reply"));
  EXPECT_THAT(text, HasSubstr("Response: "));
  EXPECT_THAT(text, HasSubstr("visible-id"));
  for (const char* secret :
       {"acc-SECRET-1", "pw-SECRET-2", "KEY-SECRET-3", "MIIBVgIBADANBgkqhkiG9w0BAQEFAASCAUAwggE8"}) {
    EXPECT_THAT(text, Not(HasSubstr(secret)));
  }
}

// Runs without trusting the test CA.
TEST(ConnectorTls, VerifiesTheServerUnlessSwitchedOff) {
  ASSERT_TRUE(InitHttpClient());
  HttpsServer server(/*trust_ca=*/false);
  server.Routes().Get("/",
                      [](const httplib::Request&, httplib::Response& res) { res.set_content("hi", "text/plain"); });
  server.Start();
  testing_support::ScopedEnv direct("no_proxy", "127.0.0.1");

  auto verifying = NewHTTPConnector(true);
  verifying->SetBaseURL(server.BaseUrl());
  auto refused = verifying->NewRequest()->Get("/");
  ASSERT_FALSE(refused);
  EXPECT_THAT(refused.error().text(), HasSubstr("certificate"));

  auto trusting = NewHTTPConnector(false);
  trusting->SetBaseURL(server.BaseUrl());
  auto accepted = trusting->NewRequest()->Get("/");
  ASSERT_TRUE(accepted) << accepted.error().text();
  EXPECT_EQ((*accepted)->String(), "hi");
}

}  // namespace
}  // namespace adapters::connector
