#pragma once

// Helpers for driving the stand-ins the way the agent does: the built executables, run as
// background servers or as the uapi/cpapi2 tools through links of those names.

#include <httplib.h>
#include <sys/types.h>

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "support/https_server.hpp"
#include "support/temp_dir.hpp"
#include "util/base64.hpp"
#include "util/form_encoding.hpp"

namespace testing_support {

// A server started in the background; it is stopped with SIGTERM when this goes away.
class SimProcess {
 public:
  // Starts `argv` with `--ready-file` appended and waits until the server has written its
  // bound address there.
  explicit SimProcess(std::vector<std::string> argv, const std::string& ready_file);
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  const std::string& Host() const { return host_; }
  int Port() const { return port_; }
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::string host_;
  int port_ = 0;
};

// A hosting account for panel-sim: home directory with three document roots, a state
// directory, links named uapi and cpapi2, and a fake crontab program keeping its table in
// <dir>/crontab.txt. Sets PANEL_SIM_STATE and PANEL_SIM_CRONTAB while it lives. Members of
// `settings` are added to account.json (e.g. ssl_default_key_type).
class PanelAccount {
 public:
  explicit PanelAccount(const nlohmann::json& settings = nlohmann::json::object());
  ~PanelAccount();

  std::string Home() const { return dir_ / "home"; }
  std::string State() const { return dir_ / "state"; }
  std::string Path(const std::string& name) const { return dir_ / name; }
  // Runs the tool `name` ("uapi" or "cpapi2") with --output=json and the given arguments and
  // returns the parsed envelope; the tool must exit with 0.
  nlohmann::json Tool(const std::string& name, const std::vector<std::string>& args) const;
  // Runs a UAPI call and returns its payload, failing the test unless the status is 1.
  nlohmann::json Uapi(const std::vector<std::string>& args) const;
  // A new key (generate_key with `key_args`) and a signing request for `domains` (comma-separated)
  // over it, with the arguments in the command-line transport's order and raw values:
  // {"key": ..., "csr": ...}.
  nlohmann::json MakeKeyAndCsr(const std::string& domains, const std::vector<std::string>& key_args = {}) const;

 private:
  TempDir dir_;
};

// A plain HTTP server on 127.0.0.1 serving the files under a directory, as the web server
// serves the account's document root; it records the Host header of every request. With
// `redirect_to` it answers every request with 301 to that URL followed by the path, as the
// agent's HTTPS redirect rules do.
class WebRoot {
 public:
  explicit WebRoot(const std::string& dir, const std::string& redirect_to = "");
  ~WebRoot();
  WebRoot(const WebRoot&) = delete;
  WebRoot& operator=(const WebRoot&) = delete;

  // "127.0.0.1:<port>"
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
  std::vector<std::string> HostsAsked();

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::vector<std::string> hosts_;
};

// Signs requests with a throwaway authority made by the openssl command in `dir`.
class TestAuthority {
 public:
  explicit TestAuthority(const TempDir& dir);
  // The certificate for `csr` (its names copied from the request), valid for 30 days, as PEM.
  std::string Sign(const std::string& csr) const;
  std::string Pem() const;

 private:
  const TempDir& dir_;
};

// provider-sim on a free loopback port with an order for each of `domains` and the one-time
// registration token "reg-token-1", fetching validation files from `fetch_address`. While it
// lives, clients trust its test root (SSL_CERT_FILE) and reach loopback directly.
class ProviderSim {
 public:
  ProviderSim(const std::vector<std::string>& domains, const std::string& fetch_address);

  std::string State() const { return dir_.path(); }
  // The provider URL as the agent is given it.
  std::string BaseUrl() const;
  // A protocol call (POST under the base path), with `bearer` unless empty; an empty body is sent
  // without Content-Type, as the agent does.
  httplib::Result Post(const std::string& endpoint, const std::string& bearer, const std::string& body) const;
  // A test-only admin call; the answer must be 200.
  nlohmann::json Admin(const std::string& path, const nlohmann::json& body) const;

 private:
  TempDir dir_;
  SimProcess process_;
  ScopedEnv trust_;
  ScopedEnv no_proxy_;
};

// What identifies the key of a key, certificate or request in PEM: the RSA modulus, or the EC
// point in compressed form, as lower-case hexadecimal digits. Deliberately apart from the
// stand-ins' own key code (the point comes from the openssl command): it is the oracle their
// reports are checked against.
std::string KeyIdentityOfPem(const std::string& pem);
// Certificate blocks of a PEM bundle, each as its own PEM text ending in a line break.
std::vector<std::string> SplitCertificates(const std::string& bundle);
std::string RunChecked(const std::vector<std::string>& argv, const std::string& input = "");

}  // namespace testing_support
