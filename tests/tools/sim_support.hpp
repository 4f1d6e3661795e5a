#pragma once

// Helpers for driving the stand-ins the way the agent does: the built executables, run as
// background servers or as the uapi/cpapi2 tools through links of those names.

#include <sys/types.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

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

 private:
  pid_t pid_ = -1;
  std::string host_;
  int port_ = 0;
};

// A hosting account for panel-sim: home directory with three document roots, a state
// directory, links named uapi and cpapi2, and a fake crontab program keeping its table in
// <dir>/crontab.txt. Sets PANEL_SIM_STATE and PANEL_SIM_CRONTAB while it lives.
class PanelAccount {
 public:
  PanelAccount();
  ~PanelAccount();

  std::string Home() const { return dir_ / "home"; }
  std::string State() const { return dir_ / "state"; }
  std::string Path(const std::string& name) const { return dir_ / name; }
  // Runs the tool `name` ("uapi" or "cpapi2") with --output=json and the given arguments and
  // returns the parsed envelope; the tool must exit with 0.
  nlohmann::json Tool(const std::string& name, const std::vector<std::string>& args) const;
  // Runs a UAPI call and returns its payload, failing the test unless the status is 1.
  nlohmann::json Uapi(const std::vector<std::string>& args) const;

 private:
  TempDir dir_;
};

// The query-component encoding the agent applies to values it sends form-encoded.
std::string FormEncode(const std::string& text);
// The RSA modulus of a key, certificate or request in PEM, as lower-case hexadecimal digits.
std::string ModulusOfPem(const std::string& pem);
std::string Sha1HexOf(const std::string& text);
std::string Base64Of(const std::string& text);
// Certificate blocks of a PEM bundle, each as its own PEM text.
std::vector<std::string> SplitCertificates(const std::string& bundle);
std::string RunChecked(const std::vector<std::string>& argv, const std::string& input = "");

}  // namespace testing_support
