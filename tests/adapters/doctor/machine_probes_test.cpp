#include "adapters/doctor/machine_probes.hpp"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "net/certificate_public_key.hpp"
#include "support/https_server.hpp"
#include "support/tcp_listener.hpp"
#include "support/temp_dir.hpp"
#include "support/throwaway_tls.hpp"
#include "net/sha1.hpp"
#include "util/subprocess.hpp"

namespace adapters::doctor {
namespace {

using namespace std::chrono_literals;
using testing_support::TempDir;
namespace fs = std::filesystem;

// A web server on 127.0.0.1 that runs until the object goes.
class Site {
 public:
  explicit Site(std::unique_ptr<httplib::Server> server = std::make_unique<httplib::Server>())
      : server_(std::move(server)) {}
  ~Site() {
    server_->stop();
    if (thread_.joinable()) thread_.join();
  }
  httplib::Server& Routes() { return *server_; }
  int Start() {
    const int port = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    return port;
  }

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
};

// Serves the document root's files, as a web server without rewrite rules does.
void ServeFiles(Site& site, const std::string& root) {
  site.Routes().Get(".*", [root](const httplib::Request& request, httplib::Response& response) {
    const std::string path = root + request.path;
    if (!fs::is_regular_file(path)) {
      response.status = 404;
      return;
    }
    response.set_content(testing_support::ReadFile(path), "text/plain");
  });
}

std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) names.push_back(entry.path().string());
  return names;
}

TEST(DoctorCredentialFacts, ReadsTheFileWithoutChangingIt) {
  TempDir dir;
  const std::string missing = dir / "missing.json";
  const core::ports::CredentialFacts none = MachineProbes(missing, "").ReadCredentials();
  EXPECT_FALSE(none.Exists);
  EXPECT_FALSE(fs::exists(missing)) << "the doctor created the credential file";

  const std::string broken = dir / "broken.json";
  testing_support::WriteFile(broken, "{\"vendor\": ");
  const core::ports::CredentialFacts unreadable = MachineProbes(broken, "").ReadCredentials();
  EXPECT_TRUE(unreadable.Exists);
  EXPECT_FALSE(unreadable.ReadError.empty());

  const std::string open = dir / "open.json";
  const std::string content =
      R"({"panel":{"credentials":""},"vendor":{"credentials":"tok","url":"https://p.example/api"}})";
  testing_support::WriteFile(open, content);
  ::chmod(open.c_str(), 0644);
  const core::ports::CredentialFacts facts = MachineProbes(open, "").ReadCredentials();
  EXPECT_EQ(facts.Mode, 0644u);
  EXPECT_EQ(facts.VendorUrl, "https://p.example/api");
  EXPECT_EQ(facts.VendorToken, "tok");
  EXPECT_EQ(facts.PanelCredential, std::optional<std::string>(""));
  EXPECT_EQ(testing_support::ReadFile(open), content);
  EXPECT_EQ(testing_support::Mode(open), 0644u);
}

TEST(DoctorExecutableTest, OnlyAnExecutableRegularFileCounts) {
  TempDir dir;
  testing_support::WriteFile(dir / "agent", "#!/bin/sh\n");
  ::chmod((dir / "agent").c_str(), 0755);
  testing_support::WriteFile(dir / "plain", "x");
  ::chmod((dir / "plain").c_str(), 0644);
  fs::create_directory(dir / "folder");
  fs::create_symlink(dir / "agent", dir / "link");
  const std::pair<std::string, bool> cases[] = {
      {"agent", true}, {"link", true}, {"plain", false}, {"folder", false}, {"missing", false}};
  MachineProbes probes("", "");
  for (const auto& [name, executable] : cases) EXPECT_EQ(probes.IsExecutableFile(dir / name), executable) << name;
}

TEST(DoctorValidationProbe, FetchesTheProbeFileAndLeavesNothingBehind) {
  TempDir root;
  Site site;
  ServeFiles(site, root.path());
  MachineProbes probes("", "", {.HttpPort = site.Start(), .Limit = 3s});

  const core::ports::ValidationProbe probe = probes.ProbeValidation("127.0.0.1", root.path());
  EXPECT_EQ(probe.WriteError, "");
  EXPECT_EQ(probe.FetchError, "");
  EXPECT_EQ(probe.Status, 200);
  EXPECT_TRUE(probe.ContentMatched);
  EXPECT_TRUE(Entries(root.path()).empty()) << "left behind: " << Entries(root.path()).front();
}

TEST(DoctorValidationProbe, KeepsDirectoriesItFoundAndSeesABlockingServer) {
  TempDir root;
  fs::create_directories(root / ".well-known/pki-validation");
  testing_support::WriteFile(root / ".well-known/pki-validation/theirs.txt", "x");
  Site site;
  site.Routes().Get(".*", [](const httplib::Request&, httplib::Response& response) { response.status = 403; });
  MachineProbes probes("", "", {.HttpPort = site.Start(), .Limit = 3s});

  const core::ports::ValidationProbe probe = probes.ProbeValidation("127.0.0.1", root.path());
  EXPECT_EQ(probe.Status, 403);
  EXPECT_FALSE(probe.ContentMatched);
  EXPECT_EQ(Entries(root.path()), (std::vector<std::string>{root / ".well-known", root / ".well-known/pki-validation",
                                                            root / ".well-known/pki-validation/theirs.txt"}));
}

TEST(DoctorValidationProbe, NeverWritesThroughALinkOutOfTheDocumentRoot) {
  TempDir root;
  TempDir elsewhere;
  fs::create_directory_symlink(elsewhere.path(), root / ".well-known");
  MachineProbes probes("", "", {.HttpPort = testing_support::UnusedLoopbackPort(), .Limit = 1s});

  const core::ports::ValidationProbe probe = probes.ProbeValidation("127.0.0.1", root.path());
  EXPECT_NE(probe.WriteError, "");
  EXPECT_TRUE(Entries(elsewhere.path()).empty());
  EXPECT_TRUE(fs::is_symlink(root / ".well-known"));
}

class DoctorServedCertificateTest : public ::testing::Test {
 protected:
  // An RSA certificate for localhost, its own issuer, valid for a day: the panel and the
  // provider compare certificates by their RSA modulus.
  void SetUp() override { MakeCertificate("localhost"); }

  void MakeCertificate(const std::string& name) {
    cert_ = dir_ / (name + ".crt");
    key_ = dir_ / (name + ".key");
    auto made = util::RunProcess({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key_, "-out",
                                  cert_, "-days", "1", "-subj", "/CN=" + name, "-addext", "subjectAltName=DNS:" + name});
    ASSERT_TRUE(made && made->ExitCode == 0) << (made ? made->Stderr : made.error().text());
  }

  int StartHttps() {
    site_ = std::make_unique<Site>(std::make_unique<httplib::SSLServer>(cert_.c_str(), key_.c_str()));
    return site_->Start();
  }

  TempDir dir_;
  std::string cert_;
  std::string key_;
  std::unique_ptr<Site> site_;
};

TEST_F(DoctorServedCertificateTest, ReadsTheLeafAndWhetherItVerifies) {
  const int port = StartHttps();
  auto modulus = net::CertificatePublicKey(testing_support::ReadFile(cert_));
  ASSERT_TRUE(modulus) << modulus.error().text();
  MachineProbes probes("", "", {.HttpsPort = port, .Limit = 3s});

  {
    testing_support::ScopedEnv trust("SSL_CERT_FILE", cert_);
    auto served = probes.FetchServedCertificate("localhost");
    ASSERT_TRUE(served) << served.error().text();
    EXPECT_EQ(served->VerifyError, "");
    EXPECT_EQ(served->Subject, "CN=localhost");
    EXPECT_EQ(served->ModulusSha1, net::Sha1Hex(*modulus));
    const std::int64_t left = served->NotAfter.UnixSeconds() - util::Instant::NowLocal().UnixSeconds();
    EXPECT_GT(left, 23 * 3600);
    EXPECT_LE(left, 24 * 3600);
  }
  {
    testing_support::ScopedEnv other("SSL_CERT_FILE", testing_support::MakeThrowawayTls(dir_.path(), "other-").CaFile);
    auto untrusted = probes.FetchServedCertificate("localhost");
    ASSERT_TRUE(untrusted) << untrusted.error().text();
    EXPECT_NE(untrusted->VerifyError, "");
  }
  // No bundle at all is said as such, not as an issuer nobody knows.
  testing_support::ScopedEnv missing("SSL_CERT_FILE", dir_ / "no-such-bundle.pem");
  auto unreadable = probes.FetchServedCertificate("localhost");
  ASSERT_TRUE(unreadable) << unreadable.error().text();
  EXPECT_EQ(unreadable->VerifyError, "the trusted certificates of this machine cannot be read");
}

// A name of several labels must resolve to the test's server: this process gets a private
// /etc/hosts, which needs root and a process without threads yet.
TEST_F(DoctorServedCertificateTest, RefusesPartialWildcardsAsTheHttpPathsDo) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for a private /etc/hosts";
  ASSERT_EQ(unshare(CLONE_NEWNS), 0) << std::strerror(errno);
  ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << std::strerror(errno);
  testing_support::WriteFile(dir_ / "hosts", "127.0.0.1 localhost\n127.0.0.1 www.partial.test\n");
  ASSERT_EQ(mount((dir_ / "hosts").c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);

  for (const auto& [pattern, verifies] : {std::pair{"*.partial.test", true}, std::pair{"w*.partial.test", false}}) {
    SCOPED_TRACE(pattern);
    MakeCertificate(pattern);
    testing_support::ScopedEnv trust("SSL_CERT_FILE", cert_);
    MachineProbes probes("", "", {.HttpsPort = StartHttps(), .Limit = 3s});
    auto served = probes.FetchServedCertificate("www.partial.test");
    ASSERT_TRUE(served) << served.error().text();
    EXPECT_EQ(served->VerifyError.empty(), verifies) << served->VerifyError;
  }
}

TEST_F(DoctorServedCertificateTest, ASilentOrAbsentServerEndsWithinTheLimit) {
  testing_support::TcpListener silent;
  for (const int port : {silent.Port(), testing_support::UnusedLoopbackPort()}) {
    MachineProbes probes("", "", {.HttpsPort = port, .Limit = 300ms});
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(probes.FetchServedCertificate("127.0.0.1"));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  }
}

TEST(DoctorRedirectProbe, APlainAnswerMeansTheRedirectIsMissing) {
  Site site;
  site.Routes().Get(
      "/", [](const httplib::Request&, httplib::Response& response) { response.set_content("hello", "text/plain"); });
  MachineProbes probes("", "", {.HttpPort = site.Start(), .Limit = 3s});
  const util::Result<bool> need = probes.NeedRedirect("127.0.0.1");
  ASSERT_TRUE(need) << need.error().text();
  EXPECT_TRUE(*need);
}

}  // namespace
}  // namespace adapters::doctor
