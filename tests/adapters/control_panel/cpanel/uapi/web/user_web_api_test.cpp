#include "adapters/control_panel/cpanel/uapi/web/user_web_api.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "adapters/control_panel/cpanel/uapi/records/envelopes.hpp"
#include "support/https_server.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"
#include "util/base64.hpp"
#include "util/form_encoding.hpp"
#include "util/user.hpp"

namespace adapters::control_panel::cpanel::uapi::web {
namespace {

using testing_support::HttpsServer;
using testing_support::LogCapture;

const util::CancelToken kCtx{};
constexpr const char* kJson = "application/json";

struct Seen {
  std::string Target;
  std::string Authorization;
};

struct Reply {
  int Status = 200;
  std::string Body = R"({"status":1,"data":null})";
  std::string ContentType = kJson;
};

// A stand-in for the panel: records every request and answers each path with its scripted
// reply, or a successful empty UAPI reply.
class UserWebAPITest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The transport only talks to a listener owned by root; the in-test server is ours.
    if (geteuid() != 0) GTEST_SKIP() << "needs root: the panel listener must belong to root";
    server_.Routes().Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mu_);
      seen_.push_back({req.target, req.get_header_value("Authorization")});
      const auto it = replies_.find(req.path);
      const Reply reply = it != replies_.end() ? it->second : Reply{};
      res.status = reply.Status;
      res.set_content(reply.Body, reply.ContentType.c_str());
    });
    server_.Start();
  }

  std::string Address() const { return "127.0.0.1:" + std::to_string(server_.Port()); }
  UserWebAPI Api(const std::string& credentials = "password") { return UserWebAPI(credentials, "alice", Address()); }
  void Answer(const std::string& path, Reply reply) { replies_[path] = std::move(reply); }
  std::vector<Seen> Requests() {
    std::lock_guard lock(mu_);
    return seen_;
  }
  std::vector<std::string> Targets() {
    std::vector<std::string> targets;
    for (const Seen& seen : Requests()) targets.push_back(seen.Target);
    return targets;
  }

  // Not trusted: the transport must not verify the panel's certificate.
  HttpsServer server_{/*trust_ca=*/false};
  std::mutex mu_;
  std::vector<Seen> seen_;
  std::map<std::string, Reply> replies_;
};

TEST_F(UserWebAPITest, TokenFormCredentialsUseTheCpanelSchemeAndAnythingElseBasic) {
  const std::string token = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
  ASSERT_EQ(token.size(), 32u);
  const auto basic = [](const std::string& password) { return "Basic " + util::Base64Encode("alice:" + password); };
  const struct {
    std::string Credentials;
    std::string Header;
  } cases[] = {
      {token, "cpanel alice:" + token},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ01234a", basic("ABCDEFGHIJKLMNOPQRSTUVWXYZ01234a")},
      {token.substr(0, 31), basic(token.substr(0, 31))},
      {token + "6", basic(token + "6")},
      {"pass word:with colon", basic("pass word:with colon")},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(Api(c.Credentials).Alive()) << c.Credentials;
    EXPECT_EQ(Requests().back().Authorization, c.Header) << c.Credentials;
  }

  // New authenticates as the user the process runs as.
  const std::string user = util::LookupCurrentUser().value().Name;
  EXPECT_TRUE(UserWebAPI::New(token, Address())->Alive());
  EXPECT_EQ(Requests().back().Authorization, "cpanel " + user + ":" + token);
}

TEST_F(UserWebAPITest, SendsEachCallWithItsEncodingsAsGetRequests) {
  testing_support::TempDir dir;
  auto api = Api();
  const std::string cpapi2 =
      "/json-api/cpanel?cpanel_jsonapi_user=alice&cpanel_jsonapi_apiversion=2&cpanel_jsonapi_module=Cron"
      "&cpanel_jsonapi_func=";
  Answer("/json-api/cpanel", {.Body = R"({"cpanelresult":{"event":{"result":1},"data":[]}})"});

  records::CronJob job = *records::NewJob("30 * * * *", "/opt/tool cron");
  ASSERT_TRUE(api.AddJob(kCtx, job));
  ASSERT_TRUE(api.RemoveJob(kCtx, job));
  ASSERT_TRUE(api.ListJobs(kCtx));
  ASSERT_TRUE(api.GetUserInformation(kCtx));
  ASSERT_TRUE(api.DomainInfo(kCtx, "a b&c.example"));
  ASSERT_TRUE(api.GenerateCertificateSigningRequest(kCtx, {"a.example", "b.example"}, "k/1", "US", "Some Town",
                                                    "Org & Co", "ST"));
  ASSERT_TRUE(api.InstallSSLOnDomain(kCtx, "a.example", "CERT+/=", "KEY TEXT", "CHAIN\n"));
  ASSERT_TRUE(api.SaveFileContent(kCtx, "f name.txt", "a=b&c", dir / "well known"));
  ASSERT_TRUE(api.RunAPICommand(kCtx, kUAPI, "Mod", "fn", {"a", "b"}, nullptr));
  ASSERT_TRUE(api.RunAPICommand(kCtx, kCPAPI2, "Cron", "fn", {"x=1"}, nullptr));

  const std::string dir_encoded = util::FormEncode(dir / "well known");
  EXPECT_EQ(Targets(),
            (std::vector<std::string>{
                cpapi2 + "add_line&minute=30&hour=%2A&day=%2A&month=%2A&weekday=%2A&command=%2Fopt%2Ftool+cron",
                cpapi2 + "remove_line&line=0",
                cpapi2 + "listcron",
                "/execute/Variables/get_user_information",
                "/execute/DomainInfo/single_domain_data?domain=a+b%26c.example",
                "/execute/SSL/generate_csr?key_id=k%2F1&domains=a.example%2Cb.example&countryName=US"
                "&localityName=Some+Town&organizationName=Org+%26+Co&stateOrProvinceName=ST",
                "/execute/SSL/install_ssl?domain=a.example&cert=CERT%2B%2F%3D&cabundle=CHAIN%0A&key=KEY+TEXT",
                "/execute/Fileman/save_file_content?dir=" + dir_encoded + "&file=f+name.txt&content=a%3Db%26c",
                "/execute/Mod/fn?a&b",
                cpapi2 + "fn&x=1",
            }));
}

TEST_F(UserWebAPITest, ReportsEachKindOfFailureWithItsText) {
  const struct {
    Reply Given;
    std::string Error;  // empty: success
    bool FollowedByCause = false;
  } cases[] = {
      {{.Status = 401, .Body = "  Access denied\n", .ContentType = "text/plain"},
       "failed to execute request: Access denied"},
      {{.Body = R"({"status":0,"errors":[" first ","second"]})"}, "cpanel returned zero status: [first second]"},
      {{.Body = R"({"status":0,"errors":null})"}, "cpanel returned zero status: []"},
      {{.Body = R"({"status":1})"}, "empty data received from API"},
      {{.Body = R"({"status":1,"data":null})"}, ""},
      {{.Body = R"({"status":1,"data":{"documentroot":7}})"}, "", true},  // the reader's own type error
      {{.Body = "not json", .ContentType = "text/plain"}, "cpanel returned zero status: []"},
      {{.Body = "{not json"}, "failed to execute request: ", true},
  };
  auto api = Api();
  for (const auto& c : cases) {
    Answer("/execute/DomainInfo/single_domain_data", c.Given);
    auto got = api.DomainInfo(kCtx, "a.example");
    if (c.Error.empty() && !c.FollowedByCause) {
      EXPECT_TRUE(got) << c.Given.Body;
      continue;
    }
    ASSERT_FALSE(got) << c.Given.Body;
    if (c.FollowedByCause) {
      EXPECT_TRUE(got.error().text().starts_with(c.Error)) << got.error().text();
      EXPECT_GT(got.error().text().size(), c.Error.size());
    } else {
      EXPECT_EQ(got.error().text(), c.Error);
    }
  }
  Answer("/execute/DomainInfo/single_domain_data", {.Body = R"({"status":1})"});
  EXPECT_NE(api.DomainInfo(kCtx, "a.example").error().Find<records::EmptyData>(), nullptr);
}

TEST_F(UserWebAPITest, CpanelApi2FailsWhenTheEventResultIsNotOneWithOrWithoutErrorText) {
  auto api = Api();
  Answer("/json-api/cpanel", {.Body = R"({"cpanelresult":{"event":{"result":0},"error":"no such line"}})"});
  EXPECT_EQ(api.ListJobs(kCtx).error().text(), "cpanel returned zero status: CPAPI2 command failed: no such line");
  Answer("/json-api/cpanel", {.Body = R"({"cpanelresult":{"event":{"result":0},"data":[]}})"});
  const auto silent = api.RemoveJob(kCtx, records::CronJob{});
  ASSERT_FALSE(silent);
  EXPECT_TRUE(silent.error().text().starts_with("cpanel returned zero status: ")) << silent.error().text();
  Answer("/json-api/cpanel", {.Body = R"({"cpanelresult":{"event":{"result":1}}})"});
  EXPECT_EQ(api.ListJobs(kCtx).error().text(), "empty data received from API");
}

TEST_F(UserWebAPITest, AnUnsupportedVersionSendsNothing) {
  EXPECT_EQ(Api().RunAPICommand(kCtx, 4, "SSL", "list_certs", {}, nullptr).error().text(),
            "unsupported API version: 4");
  EXPECT_EQ(server_.AcceptedConnections(), 0);
}

TEST_F(UserWebAPITest, CreateApiTokenReturnsTheNewTokenOrTheStoredOneWhenItExists) {
  auto api = Api();
  const std::string path = "/execute/Tokens/create_full_access";
  Answer(path, {.Body = R"({"status":1,"data":{"token":"NEWTOKEN","create_time":1}})"});
  EXPECT_EQ(api.CreateApiToken(kCtx, "stored").value(), "NEWTOKEN");
  Answer(path, {.Body = R"({"status":0,"errors":["The API token \"keelcert-agent\" already exists."]})"});
  EXPECT_EQ(api.CreateApiToken(kCtx, "stored").value(), "stored");
  Answer(path, {.Body = R"({"status":0,"errors":["quota reached"]})"});
  EXPECT_EQ(api.CreateApiToken(kCtx, "stored").error().text(), "cpanel returned zero status: [quota reached]");
  // No earlier token is revoked.
  EXPECT_EQ(Targets(), std::vector<std::string>(3, path + "?name=keelcert-agent"));
}

TEST_F(UserWebAPITest, NoSecretReachesTheLogOrAnErrorText) {
  const std::string password = "pw-Secret-1";
  const std::string key = "-----BEGIN PRIVATE KEY-----\nSENTKEYMATERIAL\n-----END PRIVATE KEY-----\n";
  const std::string generated =
      R"(-----BEGIN RSA PRIVATE KEY-----\nGENERATEDKEYMATERIAL\n-----END RSA PRIVATE KEY-----)";
  LogCapture log;
  auto api = Api(password);

  ASSERT_TRUE(api.InstallSSLOnDomain(kCtx, "a.example", "CERT", key, "CHAIN"));
  Answer("/execute/SSL/generate_key", {.Body = R"({"status":1,"data":{"id":"k1","text":")" + generated + R"("}})"});
  EXPECT_EQ(api.GeneratePrivateKey(kCtx).value().Id, "k1");
  Answer("/execute/Tokens/create_full_access", {.Body = R"({"status":1,"data":{"token":"MINTEDTOKENVALUE"}})"});
  EXPECT_EQ(api.CreateApiToken(kCtx, "").value(), "MINTEDTOKENVALUE");

  // Failed exchanges whose bodies carry the secrets.
  Answer("/execute/Tokens/create_full_access", {.Status = 500, .Body = R"({"token":"FAILEDTOKENVALUE"})"});
  const auto refused = api.CreateApiToken(kCtx, "");
  ASSERT_FALSE(refused);
  Answer("/execute/SSL/generate_key",
         {.Body = R"({"status":1,"data":{"text":"-----BEGIN PRIVATE KEY-----\nBROKENKEYMATERIAL)"});
  const auto broken = api.GeneratePrivateKey(kCtx);
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().text(), "failed to execute request: malformed JSON (details hidden)");

  const std::string written = log.Text() + refused.error().text() + broken.error().text();
  ASSERT_NE(log.Text().find("install_ssl"), std::string::npos);
  for (const std::string& secret :
       {password, std::string("SENTKEYMATERIAL"), std::string("GENERATEDKEYMATERIAL"), std::string("MINTEDTOKENVALUE"),
        std::string("FAILEDTOKENVALUE"), std::string("BROKENKEYMATERIAL")}) {
    EXPECT_EQ(written.find(secret), std::string::npos) << secret;
  }
}

TEST_F(UserWebAPITest, ListDomainsPairsEachDomainWithItsRootAndCertificate) {
  Answer("/execute/DomainInfo/domains_data", {.Body = R"({"status":1,"data":{
      "main_domain":{"domain":"main.example","documentroot":"/home/a/public_html"},
      "addon_domains":[{"domain":"addon.example","documentroot":"/home/a/addon"}],
      "sub_domains":[{"domain":"sub.main.example","documentroot":"/home/a/sub"}],
      "parked_domains":["parked.example"]}})"});
  Answer("/execute/SSL/installed_hosts", {.Body = R"({"status":1,"data":[
      {"certificate":{"id":"old","subject.commonName":"main.example","issuer.commonName":"CA"}},
      {"host":"no certificate here"},
      {"certificate":{"id":"p1","subject.commonName":"parked.example","issuer.commonName":"CA"}},
      {"certificate":{"id":"m2","subject.commonName":"main.example","issuer.commonName":"CA2"}}]})"});
  LogCapture log;

  const auto domains = Api().ListDomains();
  ASSERT_TRUE(domains) << domains.error().text();
  const struct {
    std::string Name, Root, CertId, Issuer;
  } want[] = {
      {"main.example", "/home/a/public_html", "m2", "CA2"},
      {"addon.example", "/home/a/addon", "", ""},
      {"sub.main.example", "/home/a/sub", "", ""},
      {"parked.example", "/home/a/public_html", "p1", "CA"},
  };
  ASSERT_EQ(domains->size(), std::size(want));
  for (std::size_t i = 0; i < domains->size(); ++i) {
    const auto& got = *(*domains)[i];
    EXPECT_EQ(got.FQDN, want[i].Name);
    EXPECT_EQ(got.DocumentRoot, want[i].Root);
    EXPECT_EQ(got.SSL ? got.SSL->Id : "", want[i].CertId) << want[i].Name;
    EXPECT_EQ(got.SSL ? got.SSL->Issuer : "", want[i].Issuer) << want[i].Name;
  }
  EXPECT_NE(log.Text().find("Found parked domain parked.example with document root /home/a/public_html"),
            std::string::npos);
}

TEST_F(UserWebAPITest, ListAllDomainsLogsTheListAtInfoLevel) {
  Answer("/execute/DomainInfo/list_domains",
         {.Body = R"({"status":1,"data":{"main_domain":"m.example","sub_domains":["s.m.example"]}})"});
  LogCapture log;
  EXPECT_EQ(Api().ListAllDomains(kCtx).value(), (std::vector<std::string>{"m.example", "s.m.example"}));
  const auto entries = log.Entries();
  EXPECT_NE(
      std::find(entries.begin(), entries.end(), LogCapture::Entry(util::Level::Info, "Result[m.example s.m.example]")),
      entries.end());
}

TEST_F(UserWebAPITest, WithoutTheCurrentUserEveryCallFailsNamingTheCauseAndSendsNothing) {
  UserWebAPI api("password", std::nullopt, Address());
  EXPECT_EQ(api.ListJobs(kCtx).error().text(),
            "cannot use the cPanel web interface: the current user could not be looked up");
  EXPECT_FALSE(api.CreateApiToken(kCtx, "x"));
  EXPECT_FALSE(api.Alive());
  EXPECT_EQ(server_.AcceptedConnections(), 0);
}

// A listener of another user on the panel's address: it gets no connection at all.
TEST_F(UserWebAPITest, AListenerNotOwnedByRootReceivesNothing) {
  int to_child[2], from_child[2];
  ASSERT_EQ(pipe(to_child), 0);
  ASSERT_EQ(pipe(from_child), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The owner of a socket is the user that created it.
    if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(2);
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(fd, 4) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      _exit(3);
    }
    const std::uint16_t port = ntohs(addr.sin_port);
    if (write(from_child[1], &port, sizeof port) != sizeof port) _exit(4);
    char go = 0;
    if (read(to_child[0], &go, 1) != 1) _exit(5);
    pollfd waiting{.fd = fd, .events = POLLIN, .revents = 0};
    const char connected = poll(&waiting, 1, 0) > 0 ? '1' : '0';
    if (write(from_child[1], &connected, 1) != 1) _exit(6);
    _exit(0);
  }
  close(to_child[0]);
  close(from_child[1]);
  std::uint16_t port = 0;
  ASSERT_EQ(read(from_child[0], &port, sizeof port), static_cast<ssize_t>(sizeof port));

  const std::string address = "127.0.0.1:" + std::to_string(port);
  UserWebAPI api("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", "alice", address);
  const auto refused = api.GetSSLCertificates(kCtx);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(),
            "the listener on " + address + " belongs to uid 65534, not to root: credentials not sent");

  ASSERT_EQ(write(to_child[1], "g", 1), 1);
  char connected = 0;
  ASSERT_EQ(read(from_child[0], &connected, 1), 1);
  EXPECT_EQ(connected, '0');
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  close(to_child[1]);
  close(from_child[0]);

  const std::string closed = "127.0.0.1:" + std::to_string(testing_support::UnusedLoopbackPort());
  EXPECT_EQ(UserWebAPI("pw", "alice", closed).GetSSLCertificates(kCtx).error().text(),
            "nothing listens on " + closed + ": credentials not sent");
}

}  // namespace
}  // namespace adapters::control_panel::cpanel::uapi::web
