#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>

#include "adapters/connector/connector.hpp"
#include "net/http_session.hpp"
#include "net/redirect_probe.hpp"
#include "support/https_server.hpp"
#include "support/throwaway_tls.hpp"

namespace adapters::connector {
namespace {

using testing_support::HttpsServer;

// Counts the times any process opens one file: each read of a trust bundle starts with one.
// Closes are watched too, as the kernel merges identical events that follow one another.
class OpenCounter {
 public:
  explicit OpenCounter(const std::string& path)
      : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
        watch_(::inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_CLOSE)) {}
  ~OpenCounter() { ::close(fd_); }
  OpenCounter(const OpenCounter&) = delete;
  OpenCounter& operator=(const OpenCounter&) = delete;

  bool Watching() const { return fd_ >= 0 && watch_ >= 0; }
  int Opens() {
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
      for (ssize_t at = 0; at < n; at += static_cast<ssize_t>(sizeof(inotify_event) + EventAt(buffer, at)->len)) {
        if ((EventAt(buffer, at)->mask & IN_OPEN) != 0) ++opens_;
      }
    }
    return opens_;
  }

 private:
  static const inotify_event* EventAt(const char* buffer, ssize_t at) {
    return reinterpret_cast<const inotify_event*>(buffer + at);
  }

  int fd_;
  int watch_;
  int opens_ = 0;
};

// Sends the probe on to the TLS server, as a site that redirects to HTTPS does.
class PlainRedirect {
 public:
  explicit PlainRedirect(const std::string& target) {
    server_.Get(".*", [target](const httplib::Request&, httplib::Response& res) { res.set_redirect(target); });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~PlainRedirect() {
    server_.stop();
    thread_.join();
  }
  std::string Domain() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

// A started TLS server that answers every GET with "ok".
class AnsweringServer : public HttpsServer {
 public:
  explicit AnsweringServer(bool trust_ca = true) : HttpsServer(trust_ca) {
    Routes().Get(".*", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    Start();
  }
};

// A run makes its session when a client first asks for it (a command that never goes online
// never sets the HTTP library up), shares it until the run ends, and lets it go with the run.
TEST(SharedSession, ARunMakesItsSessionOnFirstUseAndSharesItUntilItEnds) {
  std::weak_ptr<net::HttpSession> kept;
  {
    const net::HttpRun run;
    kept = net::HttpSession::Current();
    EXPECT_FALSE(kept.expired());
    EXPECT_EQ(net::HttpSession::Current(), kept.lock());
  }
  EXPECT_TRUE(kept.expired());
  EXPECT_NE(net::HttpSession::Current(), net::HttpSession::Current());
}

TEST(SharedSession, ClientsAndProbeOfARunShareOneConnectionAndOneReadOfTheTrustBundle) {
  AnsweringServer server;
  PlainRedirect site(server.BaseUrl() + "/");
  OpenCounter bundle(server.CaFile());
  ASSERT_TRUE(bundle.Watching());

  const net::HttpRun run;
  auto provider = NewHTTPConnector(true);
  auto another = NewHTTPConnector(true);
  for (auto* client : {provider.get(), another.get()}) client->SetBaseURL(server.BaseUrl());
  for (int i = 0; i < 5; ++i) {
    for (auto* client : {provider.get(), another.get()}) {
      auto reply = client->NewRequest()->Get("/status");
      ASSERT_TRUE(reply) << reply.error().text();
      EXPECT_EQ((*reply)->StatusCode(), 200);
    }
  }
  auto needed = net::NeedRedirect(site.Domain());
  ASSERT_TRUE(needed) << needed.error().text();
  EXPECT_FALSE(*needed);

  EXPECT_EQ(server.AcceptedConnections(), 1);
  EXPECT_EQ(bundle.Opens(), 1);
}

// A store read once still decides every handshake: a server of another root is refused.
TEST(SharedSession, TheSharedTrustStoreStillRefusesAnUnknownRoot) {
  AnsweringServer trusted;
  AnsweringServer stranger(/*trust_ca=*/false);
  PlainRedirect site(stranger.BaseUrl() + "/");

  const net::HttpRun run;
  auto client = NewHTTPConnector(true);
  ASSERT_TRUE(client->NewRequest()->Get(trusted.BaseUrl() + "/"));
  auto refused = client->NewRequest()->Get(stranger.BaseUrl() + "/");
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().text().find("SSL certificate problem"), std::string::npos) << refused.error().text();
  auto probed = net::NeedRedirect(site.Domain());
  ASSERT_FALSE(probed);
  EXPECT_NE(probed.error().text().find("SSL certificate problem"), std::string::npos) << probed.error().text();
}

// As in a system's bundle, the server's root sits among many others.
TEST(SharedSession, TheServersRootAmongManyOthersInTheBundleVerifiesIt) {
  AnsweringServer server;
  PlainRedirect site(server.BaseUrl() + "/");
  testing_support::TempDir dir;
  std::string bundle;
  for (int i = 0; i < 30; ++i) {
    if (i == 15) bundle += testing_support::ReadFile(server.CaFile());
    bundle += testing_support::ReadFile(testing_support::MakeThrowawayTls(dir.path(), std::to_string(i)).CaFile);
  }
  testing_support::WriteFile(dir / "roots.pem", bundle);
  testing_support::ScopedEnv roots("SSL_CERT_FILE", dir / "roots.pem");

  const net::HttpRun run;
  auto reply = NewHTTPConnector(true)->NewRequest()->Get(server.BaseUrl() + "/");
  ASSERT_TRUE(reply) << reply.error().text();
  EXPECT_EQ((*reply)->StatusCode(), 200);
  auto needed = net::NeedRedirect(site.Domain());
  ASSERT_TRUE(needed) << needed.error().text();
  EXPECT_FALSE(*needed);
}

TEST(SharedSession, AnUnreadableBundleFailsEveryVerifiedExchangeAndSaysWhich) {
  AnsweringServer server;
  PlainRedirect site(server.BaseUrl() + "/");
  testing_support::TempDir dir;
  const std::string bundle = dir / "roots.pem";
  testing_support::WriteFile(bundle, "no certificate here\n");
  testing_support::ScopedEnv roots("SSL_CERT_FILE", bundle);

  const net::HttpRun run;
  const std::string want = "error setting certificate file: " + bundle;
  for (int i = 0; i < 2; ++i) {
    auto sent = NewHTTPConnector(true)->NewRequest()->Get(server.BaseUrl() + "/");
    ASSERT_FALSE(sent);
    EXPECT_NE(sent.error().text().find(want), std::string::npos) << sent.error().text();
  }
  auto probed = net::NeedRedirect(site.Domain());
  ASSERT_FALSE(probed);
  EXPECT_NE(probed.error().text().find(want), std::string::npos) << probed.error().text();
  // The panel's TLS is not verified: it needs no trust store.
  EXPECT_TRUE(NewHTTPConnector(false)->NewRequest()->Get(server.BaseUrl() + "/"));
}

}  // namespace
}  // namespace adapters::connector
