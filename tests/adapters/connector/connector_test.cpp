#include "adapters/connector/connector.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <mutex>
#include <thread>

#include "adapters/connector/authorizers/bearer_authorizer.hpp"
#include "adapters/connector/is_success.hpp"
#include "support/https_server.hpp"
#include "support/log_capture.hpp"
#include "support/tcp_listener.hpp"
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

// A record that takes its reply while it arrives and keeps only what it measured.
struct MeasuringStream : core::ports::JsonStreamTarget {
  std::size_t Limit = 0;
  std::size_t Bytes = 0;
  std::size_t LargestChunk = 0;
  int Finished = 0;

  std::size_t MaxBytes() const override { return Limit; }
  void Begin() override { Bytes = LargestChunk = 0; }
  util::Status Feed(std::string_view chunk) override {
    Bytes += chunk.size();
    LargestChunk = std::max(LargestChunk, chunk.size());
    return {};
  }
  util::Status Finish() override {
    ++Finished;
    return {};
  }
};

using namespace std::chrono_literals;

constexpr std::size_t kHuge = 50'000'000;
constexpr std::size_t kLong = 3 << 20;
const std::string kChunk(64 * 1024, 'x');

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
    server_.Routes().Get("/hang", [this](const httplib::Request&, httplib::Response&) { server_.HangUntilStopped(); });
    server_.Routes().Get("/trickle", [this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/plain", [this](std::size_t, httplib::DataSink& sink) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        return !server_.Stopping() && sink.write("x", 1);
      });
    });
    // 50 MB, with and without a length announced up front.
    server_.Routes().Get("/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(kHuge, "application/json", [](std::size_t, std::size_t length, httplib::DataSink& sink) {
        return sink.write(kChunk.data(), std::min(kChunk.size(), length));
      });
    });
    server_.Routes().Get("/big-chunked", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/json", [](std::size_t offset, httplib::DataSink& sink) {
        if (offset >= kHuge) sink.done();
        return offset >= kHuge || sink.write(kChunk.data(), kChunk.size());
      });
    });
    server_.Routes().Get("/long", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content(std::string(kLong, 'b'), "text/plain");
    });
    server_.Routes().Get("/redirect", [](const httplib::Request& req, httplib::Response& res) {
      res.status = 307;
      res.set_header("Location", req.get_param_value("to"));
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
    auto judged = connector::IsSuccess(outcome);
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
  auto judged = connector::IsSuccess(outcome);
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

// A certificate with its chain and key is far larger than one staging buffer of the library.
TEST_F(ConnectorTest, ABodyLargerThanTheRequestBufferArrivesWhole) {
  TextRecord body;
  body.Text = std::string(200 * 1024, 'k');
  ASSERT_TRUE(Client()->NewRequest()->SetBody(body).Post("/large-body"));
  EXPECT_EQ(Last().Body, R"({"text":")" + body.Text + R"("})");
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
      EXPECT_THAT(connector::IsSuccess(outcome).error().text(), StartsWith("request execution failed: "));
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
  for (int i = 0; i < kRequests; ++i) ASSERT_TRUE(connector::IsSuccess(client->NewRequest()->Post(Reply(200, "ok"))));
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

TEST_F(ConnectorTest, GivesUpOnAPeerThatNeverFinishes) {
  testing_support::TcpListener silent;
  const std::string silent_url = "https://127.0.0.1:" + std::to_string(silent.Port()) + "/certificates/list";
  struct Case {
    const char* name;
    std::string url;
    Limits limits;
    std::string expected;
  } cases[] = {
      {"accepts and never speaks TLS",
       silent_url,
       {.TlsHandshake = 1s},
       silent_url + "\": TLS handshake timed out after 1 s"},
      {"takes longer than the connect limit to speak TLS",
       silent_url,
       {.Connect = 1s},
       silent_url + "\": connection timed out after 1 s"},
      {"never answers",
       server_.BaseUrl() + "/hang",
       {.Exchange = 1s},
       server_.BaseUrl() + "/hang\": timed out after 1 s"},
      {"trickles a byte a second",
       server_.BaseUrl() + "/trickle",
       {.Exchange = 2s},
       server_.BaseUrl() + "/trickle\": timed out after 2 s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto client = Client();
    client->SetLimits(c.limits);
    auto outcome = client->NewRequest()->Get(c.url + "?token=abc");
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().text(), "Get \"" + c.expected);
  }
}

TEST_F(ConnectorTest, RefusesAnAnswerOverTheSizeLimitWhileItArrives) {
  for (const std::string path : {"/big", "/big-chunked"}) {
    SCOPED_TRACE(path);
    auto outcome = Client()->NewRequest()->Get(path);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().text(),
              "Get \"" + server_.BaseUrl() + path + "\": answer refused: larger than the limit of 4 MiB");
  }
}

TEST_F(ConnectorTest, AStreamTakesASuccessfulJsonReplyBeyondTheHeldLimitButNotBeyondItsOwn) {
  testing_support::LogCapture log;
  auto client = Client();
  MeasuringStream stream;
  stream.Limit = kHuge;
  auto outcome = client->NewRequest()->SetResult(&stream).Get("/big");
  ASSERT_TRUE(outcome) << outcome.error().text();
  EXPECT_EQ(stream.Bytes, kHuge);
  EXPECT_LE(stream.LargestChunk, kChunk.size());
  EXPECT_EQ(stream.Finished, 1);
  EXPECT_TRUE((*outcome)->Body().empty());
  EXPECT_THAT(log.Text(), HasSubstr("Response: 50000000 bytes of JSON, read as they arrived"));

  stream.Limit = 20 << 20;
  for (const std::string path : {"/big", "/big-chunked"}) {
    SCOPED_TRACE(path);
    auto refused = client->NewRequest()->SetResult(&stream).Get(path);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(),
              "Get \"" + server_.BaseUrl() + path + "\": answer refused: larger than the limit of 20 MiB");
  }
  EXPECT_EQ(stream.Finished, 1);
}

TEST_F(ConnectorTest, AStreamLeavesErrorsAndOtherRepliesWholeForTheirText) {
  struct Case {
    const char* name;
    std::string url;
    std::string body;
  } cases[] = {
      {"failure status", Reply(500, R"({"text":"no"})", "&type=application/json"), R"({"text":"no"})"},
      {"error code", Reply(200, R"({"text":"no"})", "&type=application/json&z=E1"), R"({"text":"no"})"},
      {"not json", Reply(200, "plain", "&type=text/plain"), "plain"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MeasuringStream stream;
    stream.Limit = 1 << 20;
    auto outcome = Client()->NewRequest()->SetResult(&stream).Get(c.url);
    ASSERT_TRUE(outcome) << outcome.error().text();
    EXPECT_EQ((*outcome)->Body(), c.body);
  }
}

TEST_F(ConnectorTest, LogLineAndFailureShowOnlyTheStartOfALongBody) {
  testing_support::LogCapture log;
  const std::string shown = std::string(8192, 'b') + "... (" + std::to_string(kLong) + " bytes)";
  auto outcome = Client()->NewRequest()->Get("/long");
  auto judged = connector::IsSuccess(outcome);
  ASSERT_FALSE(judged);
  EXPECT_EQ(judged.error().text(), "request failed: " + shown);
  EXPECT_THAT(log.Entries(),
              ::testing::Contains(testing_support::LogCapture::Entry(util::Level::Debug, "Response: " + shown)));
  EXPECT_LT(log.Text().size(), 3 * shown.size());
}

TEST_F(ConnectorTest, FollowsNoRedirectAwayFromTheOrigin) {
  HttpsServer other(/*trust_ca=*/false);
  other.Routes().Get(".*",
                     [](const httplib::Request&, httplib::Response& res) { res.set_content("other", "text/plain"); });
  other.Start();
  const std::string port = std::to_string(server_.Port());
  struct Case {
    const char* name;
    std::string location;
    std::string shown;
  } cases[] = {
      {"another port", other.BaseUrl() + "/x?secret=1", other.BaseUrl() + "/x"},
      {"another host", "https://localhost:" + port + "/x?secret=1", "https://localhost:" + port + "/x"},
      {"plain http", "http://127.0.0.1:" + port + "/x?secret=1", "http://127.0.0.1:" + port + "/x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto outcome = Client()->NewRequest()->Get("/redirect?to=" + httplib::detail::encode_query_param(c.location));
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().text(), "Get \"" + server_.BaseUrl() + "/redirect\": redirect to " + c.shown +
                                          " refused: only the same scheme, host and port are followed");
  }
  EXPECT_EQ(other.AcceptedConnections(), 0);
}

TEST_F(ConnectorTest, NeverSendsALoopbackRequestThroughAProxy) {
  testing_support::TcpListener proxy(/*hang_up=*/true);
  testing_support::ScopedEnv via_proxy("https_proxy", "http://127.0.0.1:" + std::to_string(proxy.Port()));
  testing_support::ScopedEnv no_exceptions("no_proxy", "");
  testing_support::ScopedEnv no_exceptions_upper("NO_PROXY", "");
  for (const std::string& url :
       {server_.BaseUrl() + "/direct", "https://localhost:" + std::to_string(server_.Port()) + "/direct"}) {
    SCOPED_TRACE(url);
    auto judged = connector::IsSuccess(Client()->NewRequest()->Get(url));
    EXPECT_TRUE(judged) << judged.error().text();
  }
  EXPECT_EQ(proxy.Received(), "");

  // Elsewhere the proxy is used, unless the client bypasses proxies altogether.
  auto bypassing = NewHTTPConnector(true);
  bypassing->SetLimits({.Exchange = 2s}).BypassProxy();
  EXPECT_FALSE(bypassing->NewRequest()->Get("https://agent-test.invalid/x"));
  EXPECT_EQ(proxy.Received(), "");
  auto proxied = NewHTTPConnector(true);
  proxied->SetLimits({.Exchange = 2s});
  EXPECT_FALSE(proxied->NewRequest()->Get("https://agent-test.invalid/x"));
  EXPECT_THAT(proxy.Received(), StartsWith("CONNECT agent-test.invalid:443 "));
}

// Runs without trusting the test CA.
TEST(ConnectorTls, VerifiesTheServerUnlessSwitchedOff) {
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
