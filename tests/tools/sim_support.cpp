#include "tools/sim_support.hpp"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "util/subprocess.hpp"

extern char** environ;

namespace testing_support {
namespace {

EVP_PKEY* PublicKeyOfPem(const std::string& pem) {
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  EVP_PKEY* key = nullptr;
  if (pem.find("PRIVATE KEY") != std::string::npos) {
    key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
  } else if (pem.find("CERTIFICATE REQUEST") != std::string::npos) {
    X509_REQ* req = PEM_read_bio_X509_REQ(bio, nullptr, nullptr, nullptr);
    key = req != nullptr ? X509_REQ_get_pubkey(req) : nullptr;
    X509_REQ_free(req);
  } else {
    X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    key = cert != nullptr ? X509_get_pubkey(cert) : nullptr;
    X509_free(cert);
  }
  BIO_free(bio);
  return key;
}

// The openssl command's own rendering of the point in compressed form: the hexadecimal bytes
// listed under "pub:".
std::string CompressedPointOfPem(const std::string& pem) {
  std::string public_pem;
  if (pem.find("PRIVATE KEY") != std::string::npos) {
    public_pem = RunChecked({"openssl", "pkey", "-pubout"}, pem);
  } else if (pem.find("CERTIFICATE REQUEST") != std::string::npos) {
    public_pem = RunChecked({"openssl", "req", "-noout", "-pubkey"}, pem);
  } else {
    public_pem = RunChecked({"openssl", "x509", "-noout", "-pubkey"}, pem);
  }
  const std::string text =
      RunChecked({"openssl", "ec", "-pubin", "-noout", "-text", "-conv_form", "compressed"}, public_pem);
  std::string hex;
  bool in_point = false;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("pub:")) {
      in_point = true;
    } else if (in_point && line.starts_with(" ")) {
      for (char c : line) {
        if (std::isxdigit(static_cast<unsigned char>(c))) hex += static_cast<char>(std::tolower(c));
      }
    } else {
      in_point = false;
    }
  }
  return hex;
}

}  // namespace

SimProcess::SimProcess(std::vector<std::string> argv, const std::string& ready_file) {
  argv.push_back("--ready-file");
  argv.push_back(ready_file);
  std::vector<char*> raw;
  for (auto& arg : argv) raw.push_back(arg.data());
  raw.push_back(nullptr);
  if (::posix_spawn(&pid_, raw[0], nullptr, nullptr, raw.data(), environ) != 0) {
    ADD_FAILURE() << "cannot start " << argv[0];
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string address = ReadFile(ready_file);
    if (const auto colon = address.rfind(':'); colon != std::string::npos) {
      host_ = address.substr(0, colon);
      port_ = std::stoi(address.substr(colon + 1));
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ADD_FAILURE() << argv[0] << " did not become ready";
}

SimProcess::~SimProcess() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "server did not stop cleanly: " << status;
}

PanelAccount::PanelAccount(const nlohmann::json& settings) {
  namespace fs = std::filesystem;
  for (const char* dir : {"home/public_html/sub", "home/addon", "state", "bin"}) fs::create_directories(dir_ / dir);
  nlohmann::json account = {
      {"user", "simuser"},
      {"home", Home()},
      {"password", "s3cret"},
      {"main_domain", {{"domain", "main.test"}, {"documentroot", Home() + "/public_html"}}},
      {"addon_domains", {{{"domain", "addon.test"}, {"documentroot", Home() + "/addon"}}}},
      {"sub_domains", {{{"domain", "sub.main.test"}, {"documentroot", Home() + "/public_html/sub"}}}},
      {"parked_domains", {"parked.test"}}};
  account.update(settings);
  WriteFile(State() + "/account.json", account.dump());
  for (const char* name : {"uapi", "cpapi2"}) fs::create_symlink(PANEL_SIM_BIN, dir_ / ("bin/" + std::string(name)));
  // Ignores "-u USER" like a crontab run by the account itself would need none.
  WriteFile(Path("bin/crontab"), "#!/bin/sh\nfor last; do :; done\ntable='" + Path("crontab.txt") +
                                     "'\n"
                                     "if [ \"$last\" = -l ]; then\n"
                                     "  [ -f \"$table\" ] || { echo \"no crontab for simuser\" >&2; exit 1; }\n"
                                     "  cat \"$table\"\nelse cat > \"$table\"; fi\n");
  fs::permissions(Path("bin/crontab"), fs::perms::owner_all);
  ::setenv("PANEL_SIM_STATE", State().c_str(), 1);
  ::setenv("PANEL_SIM_CRONTAB", Path("bin/crontab").c_str(), 1);
}

PanelAccount::~PanelAccount() {
  ::unsetenv("PANEL_SIM_STATE");
  ::unsetenv("PANEL_SIM_CRONTAB");
}

nlohmann::json PanelAccount::Tool(const std::string& name, const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {Path("bin/" + name), "--output=json"};
  argv.insert(argv.end(), args.begin(), args.end());
  return nlohmann::json::parse(RunChecked(argv));
}

nlohmann::json PanelAccount::Uapi(const std::vector<std::string>& args) const {
  const auto envelope = Tool("uapi", args);
  EXPECT_EQ(envelope["result"]["status"], 1) << envelope.dump();
  return envelope["result"]["data"];
}

nlohmann::json PanelAccount::MakeKeyAndCsr(const std::string& domains, const std::vector<std::string>& key_args) const {
  std::vector<std::string> generate = {"SSL", "generate_key"};
  generate.insert(generate.end(), key_args.begin(), key_args.end());
  const auto key = Uapi(generate);
  const auto csr = Uapi({"SSL", "generate_csr", "domains=" + domains, "countryName=US", "localityName=San Francisco",
                         "organizationName=Some Fake Inc", "stateOrProvinceName=California",
                         "key_id=" + key["id"].get<std::string>()});
  return {{"key", key}, {"csr", csr}};
}

WebRoot::WebRoot(const std::string& dir, const std::string& redirect_to) {
  server_.set_mount_point("/", dir);
  if (!redirect_to.empty()) {
    server_.set_pre_routing_handler([redirect_to](const httplib::Request& req, httplib::Response& res) {
      res.set_redirect(redirect_to + req.path, 301);
      return httplib::Server::HandlerResponse::Handled;
    });
  }
  server_.set_logger([this](const httplib::Request& req, const httplib::Response&) {
    std::lock_guard guard(mutex_);
    hosts_.push_back(req.get_header_value("Host"));
  });
  port_ = server_.bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
}

WebRoot::~WebRoot() {
  server_.stop();
  thread_.join();
}

std::vector<std::string> WebRoot::HostsAsked() {
  std::lock_guard guard(mutex_);
  return hosts_;
}

namespace {

std::vector<std::string> ProviderArgs(const TempDir& dir, const std::vector<std::string>& domains,
                                      const std::string& fetch_address) {
  std::vector<std::string> argv = {PROVIDER_SIM_BIN, "--state",         dir.path(),    "--listen",
                                   "127.0.0.1:0",    "--fetch-address", fetch_address, "--registration-token",
                                   "reg-token-1",    "--validity-days", "30"};
  for (const auto& domain : domains) {
    argv.push_back("--domain");
    argv.push_back(domain);
  }
  return argv;
}

}  // namespace

ProviderSim::ProviderSim(const std::vector<std::string>& domains, const std::string& fetch_address)
    : process_(ProviderArgs(dir_, domains, fetch_address), dir_ / "ready"),
      trust_("SSL_CERT_FILE", dir_ / "root.pem"),
      no_proxy_("no_proxy", "127.0.0.1,localhost,::1") {}

std::string ProviderSim::BaseUrl() const {
  return "https://" + process_.Host() + ":" + std::to_string(process_.Port()) + "/api/v1/externalkeelcert/user";
}

httplib::Result ProviderSim::Post(const std::string& endpoint, const std::string& bearer,
                                  const std::string& body) const {
  httplib::SSLClient client(process_.Host(), process_.Port());
  client.set_ca_cert_path((dir_ / "root.pem").c_str());
  client.enable_server_certificate_verification(true);
  httplib::Headers headers;
  if (!bearer.empty()) headers.emplace("Authorization", "Bearer " + bearer);
  return client.Post("/api/v1/externalkeelcert/user" + endpoint, headers, body, body.empty() ? "" : "application/json");
}

nlohmann::json ProviderSim::Admin(const std::string& path, const nlohmann::json& body) const {
  httplib::SSLClient client(process_.Host(), process_.Port());
  client.set_ca_cert_path((dir_ / "root.pem").c_str());
  auto res = client.Post(path, body.dump(), "application/json");
  EXPECT_TRUE(res && res->status == 200) << path << ": " << (res ? res->body : httplib::to_string(res.error()));
  return res ? nlohmann::json::parse(res->body, nullptr, false) : nlohmann::json();
}

std::string KeyIdentityOfPem(const std::string& pem) {
  EVP_PKEY* key = PublicKeyOfPem(pem);
  if (key == nullptr) return "";
  if (EVP_PKEY_get_base_id(key) == EVP_PKEY_EC) {
    EVP_PKEY_free(key);
    return CompressedPointOfPem(pem);
  }
  BIGNUM* n = nullptr;
  EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_N, &n);
  char* hex = BN_bn2hex(n);
  std::string out = hex;
  OPENSSL_free(hex);
  BN_free(n);
  EVP_PKEY_free(key);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::vector<std::string> SplitCertificates(const std::string& bundle) {
  // Each block comes back with its line end, also the last one of a trimmed bundle.
  static const std::string kEnd = "-----END CERTIFICATE-----";
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const auto begin = bundle.find("-----BEGIN CERTIFICATE-----", start);
    const auto end = bundle.find(kEnd, begin);
    if (begin == std::string::npos || end == std::string::npos) return out;
    out.push_back(bundle.substr(begin, end + kEnd.size() - begin) + "\n");
    start = end + kEnd.size();
  }
}

std::string RunChecked(const std::vector<std::string>& argv, const std::string& input) {
  auto out = util::RunProcess(argv, input);
  EXPECT_TRUE(out.has_value()) << argv[0];
  if (!out) return "";
  EXPECT_EQ(out->ExitCode, 0) << argv[0] << ": " << out->Stderr;
  return out->Stdout;
}

TestAuthority::TestAuthority(const TempDir& dir) : dir_(dir) {
  RunChecked({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/O=Test/CN=Test Issuer", "-days",
              "30", "-keyout", dir / "ca.key", "-out", dir / "ca.pem"});
}

std::string TestAuthority::Sign(const std::string& csr) const {
  WriteFile(dir_ / "req.csr", csr);
  // The request's alternative names go into the certificate, as a real authority's would.
  return RunChecked({"openssl", "x509", "-req", "-in", dir_ / "req.csr", "-CA", dir_ / "ca.pem", "-CAkey",
                     dir_ / "ca.key", "-days", "30", "-copy_extensions", "copy"});
}

std::string TestAuthority::Pem() const { return ReadFile(dir_ / "ca.pem"); }

}  // namespace testing_support
