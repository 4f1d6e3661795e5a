#include "adapters/control_panel/cpanel/detector.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "adapters/connector/connector.hpp"
#include "net/http_session.hpp"
#include "support/https_server.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"
#include "util/subprocess.hpp"

namespace adapters::control_panel::cpanel {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A TCP listener on a free loopback port that accepts connections and does what it is told.
class RawListener {
 public:
  enum class Mode { CloseAfterGreeting, StaySilent };

  explicit RawListener(Mode mode) : mode_(mode) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    ::listen(fd_, 4);
    thread_ = std::thread([this] { Serve(); });
  }
  ~RawListener() {
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(fd_);
  }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  void Serve() {
    while (!stop_) {
      const int client = ::accept(fd_, nullptr, nullptr);
      if (client < 0) return;
      if (mode_ == Mode::CloseAfterGreeting) {
        (void)::write(client, "hello\n", 6);
        ::close(client);
      } else {
        held_.push_back(client);
      }
    }
    for (int client : held_) ::close(client);
  }

  Mode mode_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::vector<int> held_;
  std::thread thread_;
};

int FreePort() {
  RawListener probe(RawListener::Mode::CloseAfterGreeting);
  return std::stoi(probe.Address().substr(10));
}

// This process's established TCP connections to a loopback port, from the kernel's table.
int EstablishedConnectionsTo(int port) {
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);
  int established = 0;
  char remote_port[5];
  std::snprintf(remote_port, sizeof remote_port, "%04X", port);
  for (std::string slot, local, remote, state; table >> slot >> local >> remote >> state;) {
    if (remote == std::string("0100007F:") + remote_port && state == "01") ++established;
    std::getline(table, line);
  }
  return established;
}

using testing_support::LogCapture;

TEST(CPanelDetector, NothingListeningAnswersNoQuickly) {
  LogCapture log;
  const std::string address = "127.0.0.1:" + std::to_string(FreePort());
  const auto started = Clock::now();
  const auto found = Detector(address).Detect();
  EXPECT_LT(Clock::now() - started, 2500ms);
  EXPECT_FALSE(found.Present);
  EXPECT_EQ(found.Kind, "unknown");
  EXPECT_NE(log.Text().find("msg=\"cPanelDetector: Failed to connect to " + address + ": dial tcp " + address +
                            ": connect: Connection refused\\n\""),
            std::string::npos)
      << log.Text();
}

TEST(CPanelDetector, PlainTcpServiceFailsTheHandshake) {
  LogCapture log;
  RawListener plain(RawListener::Mode::CloseAfterGreeting);
  const auto found = Detector(plain.Address()).Detect();
  EXPECT_FALSE(found.Present);
  EXPECT_NE(log.Text().find("cPanelDetector: TLS handshake failed on " + plain.Address() + ": "), std::string::npos)
      << log.Text();
}

TEST(CPanelDetector, SilentServiceIsGivenUpOnInTime) {
  RawListener silent(RawListener::Mode::StaySilent);
  const auto started = Clock::now();
  const auto found = Detector(silent.Address(), 2s, 500ms).Detect();
  const auto took = Clock::now() - started;
  EXPECT_FALSE(found.Present);
  EXPECT_GE(took, 450ms);
  EXPECT_LT(took, 2s);
}

TEST(CPanelDetector, AnyTlsServiceCountsWhateverItsCertificate) {
  LogCapture log;
  testing_support::TempDir dir;
  auto made = util::RunProcess({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                                "/CN=not-this-host.example", "-keyout", dir / "key.pem", "-out", dir / "cert.pem"});
  ASSERT_TRUE(made && made->ExitCode == 0);
  httplib::SSLServer server((dir / "cert.pem").c_str(), (dir / "key.pem").c_str());
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { server.listen_after_bind(); });

  const auto found = Detector("127.0.0.1:" + std::to_string(port)).Detect();
  server.stop();
  serving.join();
  EXPECT_TRUE(found.Present);
  EXPECT_EQ(found.Kind, "cpanel");
  EXPECT_NE(log.Text().find("cPanelDetector: cPanel detected via UAPI port."), std::string::npos);
}

// The panel client contacts the port right after detection. It resumes the detector's TLS
// session, and the detector's own connection is closed by then, not parked for the run.
TEST(CPanelDetector, ThePanelClientThatFollowsResumesTheDetectorsTlsSession) {
  testing_support::HttpsServer server(/*trust_ca=*/false);
  server.Routes().Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
  server.Start();
  const std::string address = "127.0.0.1:" + std::to_string(server.Port());

  const net::HttpRun run;
  ASSERT_TRUE(Detector(address).Detect().Present);
  EXPECT_EQ(EstablishedConnectionsTo(server.Port()), 0);
  auto reply = connector::NewHTTPConnector(/*verifyTLS=*/false)->NewRequest()->Get(server.BaseUrl() + "/");
  ASSERT_TRUE(reply) << reply.error().text();
  EXPECT_EQ(server.AcceptedConnections(), 2);
  EXPECT_EQ(server.ResumedHandshakes(), 1);
}

}  // namespace
}  // namespace adapters::control_panel::cpanel
