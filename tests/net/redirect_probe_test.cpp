#include "net/redirect_probe.hpp"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <thread>

#include "adapters/pipeline/enable_redirect.hpp"
#include "adapters/pipeline/pipeline.hpp"
#include "fakes/fake_control_panel.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"
#include "support/throwaway_tls.hpp"

namespace net {
namespace {

using ::testing::HasSubstr;
using namespace std::chrono_literals;

// Sets environment variables for one test and puts the old values back afterwards.
class ScopedEnv {
 public:
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }
  void Set(const std::string& name, const char* value) {
    if (!saved_.contains(name)) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value != nullptr) {
      ::setenv(name.c_str(), value, 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

// An in-test web server on 127.0.0.1 with a port of its own, serving until destroyed.
class LocalServer {
 public:
  explicit LocalServer(std::unique_ptr<httplib::Server> server) : server_(std::move(server)) {}
  ~LocalServer() {
    server_->stop();
    if (thread_.joinable()) thread_.join();
  }
  httplib::Server& Routes() { return *server_; }
  // Starts serving; the host and port, as the probe takes them.
  std::string Start() {
    const int port = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    return "127.0.0.1:" + std::to_string(port);
  }

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
};

// A listening socket on 127.0.0.1 that never accepts: connections complete, nothing answers.
class SilentServer {
 public:
  SilentServer() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 4) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
      ADD_FAILURE() << "cannot listen on 127.0.0.1";
    }
    port_ = ntohs(addr.sin_port);
  }
  ~SilentServer() { ::close(fd_); }
  int fd() const { return fd_; }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_;
  int port_ = 0;
};

// Answers with the headers of a response whose body never comes.
class StalledBodyServer {
 public:
  StalledBodyServer() {
    thread_ = std::thread([this] {
      const int client = ::accept(listener_.fd(), nullptr, nullptr);
      if (client < 0) return;
      char request[4096];
      (void)::recv(client, request, sizeof request, 0);
      const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n";
      (void)::send(client, head.data(), head.size(), MSG_NOSIGNAL);
      while (!done_) std::this_thread::sleep_for(10ms);
      ::close(client);
    });
  }
  ~StalledBodyServer() {
    done_ = true;
    ::shutdown(listener_.fd(), SHUT_RDWR);  // wakes an accept that never got a client
    thread_.join();
  }
  std::string Address() const { return listener_.Address(); }

 private:
  SilentServer listener_;
  std::atomic<bool> done_ = false;
  std::thread thread_;
};

// "yes", "no" or the error, so that a failure shows what the probe said.
std::string Answer(const util::Result<bool>& answer) {
  if (!answer) return "error: " + answer.error().text();
  return *answer ? "yes" : "no";
}

class RedirectProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    trusted_ = testing_support::MakeThrowawayTls(dir_.path(), "trusted-");
    untrusted_ = testing_support::MakeThrowawayTls(dir_.path(), "untrusted-");
    env_.Set("SSL_CERT_FILE", trusted_.CaFile.c_str());
    env_.Set("SSL_CERT_DIR", nullptr);
    for (const char* proxy : {"http_proxy", "https_proxy", "all_proxy", "HTTPS_PROXY", "ALL_PROXY"}) {
      env_.Set(proxy, nullptr);
    }
  }

  LocalServer& Plain() {
    return *servers_.emplace_back(std::make_unique<LocalServer>(std::make_unique<httplib::Server>()));
  }
  LocalServer& Https(const testing_support::ThrowawayTls& tls) {
    return *servers_.emplace_back(
        std::make_unique<LocalServer>(std::make_unique<httplib::SSLServer>(tls.CertFile.c_str(), tls.KeyFile.c_str())));
  }
  // A server whose "/" says `text` with status 200.
  std::string Serving(LocalServer& server, const std::string& text) {
    server.Routes().Get(
        "/", [text](const httplib::Request&, httplib::Response& res) { res.set_content(text, "text/plain"); });
    return server.Start();
  }
  // A plain server whose "/" redirects to `target`; the redirect carries a body of its own.
  std::string RedirectingTo(const std::string& target) {
    LocalServer& server = Plain();
    server.Routes().Get("/", [target](const httplib::Request&, httplib::Response& res) {
      res.set_redirect(target);
      res.set_content("moved", "text/plain");
    });
    return server.Start();
  }

  testing_support::TempDir dir_;
  testing_support::ThrowawayTls trusted_, untrusted_;
  ScopedEnv env_;
  std::vector<std::unique_ptr<LocalServer>> servers_;
};

TEST_F(RedirectProbeTest, PlainHttpAnswersNeedARedirectWhateverTheirStatus) {
  EXPECT_EQ(Answer(NeedRedirect(Serving(Plain(), "hello"))), "yes");

  LocalServer& missing = Plain();
  missing.Routes().Get("/", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
  EXPECT_EQ(Answer(NeedRedirect(missing.Start())), "yes");

  // Another plain-HTTP address at the end of the chain is no better.
  EXPECT_EQ(Answer(NeedRedirect(RedirectingTo("http://" + Serving(Plain(), "elsewhere") + "/"))), "yes");
}

TEST_F(RedirectProbeTest, ARedirectToTrustedHttpsNeedsNone) {
  const std::string https = Serving(Https(trusted_), "secure");
  EXPECT_EQ(Answer(NeedRedirect(RedirectingTo("https://" + https + "/"))), "no");
  // Through a second plain hop as well.
  EXPECT_EQ(Answer(NeedRedirect(RedirectingTo("http://" + RedirectingTo("https://" + https + "/") + "/"))), "no");
}

TEST_F(RedirectProbeTest, ARedirectToAnUntrustedCertificateIsAnError) {
  const std::string https = Serving(Https(untrusted_), "secure");
  auto answer = NeedRedirect(RedirectingTo("https://" + https + "/"));
  ASSERT_FALSE(answer);
  EXPECT_THAT(answer.error().text(), HasSubstr("Get \"http://127.0.0.1:"));
  EXPECT_THAT(answer.error().text(), HasSubstr("certificate"));
}

TEST_F(RedirectProbeTest, FollowsTenRedirectsButNotEleven) {
  // "/" leads to /hop/1 and so on; /hop/<last> answers.
  const auto chain = [this](int last) {
    LocalServer& server = Plain();
    server.Routes().Get(R"(/(?:hop/(\d+))?)", [last](const httplib::Request& req, httplib::Response& res) {
      const int hop = req.matches[1].length() > 0 ? std::stoi(req.matches[1]) : 0;
      if (hop < last) {
        res.set_redirect("/hop/" + std::to_string(hop + 1));
      } else {
        res.set_content("end", "text/plain");
      }
    });
    return server.Start();
  };
  EXPECT_EQ(Answer(NeedRedirect(chain(10))), "yes");

  auto eleven = NeedRedirect(chain(11));
  ASSERT_FALSE(eleven);
  EXPECT_THAT(eleven.error().text(), HasSubstr("redirects"));
}

TEST_F(RedirectProbeTest, ANameThatDoesNotResolveIsAnError) {
  // A label over 63 bytes cannot go into a DNS query, so no packet leaves the host.
  const std::string name = std::string(64, 'a') + ".invalid";
  auto answer = NeedRedirect(name);
  ASSERT_FALSE(answer);
  EXPECT_THAT(answer.error().text(), HasSubstr("Could not resolve host"));
}

TEST_F(RedirectProbeTest, ASilentServerIsBoundedByTheLimit) {
  SilentServer silent;
  const auto start = std::chrono::steady_clock::now();
  auto answer = NeedRedirect(silent.Address(), 300ms);
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(answer);
  EXPECT_THAT(answer.error().text(), HasSubstr("timed out"));
  EXPECT_LT(took, 5s);
}

TEST_F(RedirectProbeTest, TheFinalBodyIsNeverWaitedFor) {
  StalledBodyServer stalled;
  EXPECT_EQ(Answer(NeedRedirect(stalled.Address(), 5s)), "yes");
}

// Notes that the cycle reached it.
struct ReachedStep : core::ports::CertificateLifecycleStep {
  bool reached = false;
  bool ShouldExecute(const core::models::TheCertificate&) override { return true; }
  util::Status Execute(core::models::TheCertificate&) override {
    reached = true;
    return {};
  }
};

TEST_F(RedirectProbeTest, AFailingProbeSkipsTheRedirectStepAndTheCycleGoesOn) {
  auto panel = std::make_shared<fakes::FakeControlPanel>();
  auto next = std::make_shared<ReachedStep>();
  auto cycle = adapters::pipeline::NewCertificateLifeCycle(
      {std::make_shared<adapters::pipeline::EnableHTTPSRedirect>(panel), next});
  core::models::TheCertificate certificate{.Domain =
                                               RedirectingTo("https://" + Serving(Https(untrusted_), "secure") + "/")};
  testing_support::LogCapture log;

  ASSERT_TRUE(cycle->Execute(certificate));

  EXPECT_TRUE(panel->enable_redirect.calls.empty());
  EXPECT_TRUE(next->reached);
  const auto entries = log.Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_THAT(entries[0], HasSubstr("level=error msg=\"Error while checking if domain needs redirect: Get "));
}

}  // namespace
}  // namespace net
