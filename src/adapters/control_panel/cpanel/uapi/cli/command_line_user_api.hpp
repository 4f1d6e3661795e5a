#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "adapters/control_panel/cpanel/uapi/transport_user_api.hpp"
#include "util/limits.hpp"
#include "util/subprocess.hpp"

namespace adapters::control_panel::cpanel::uapi::cli {

// The user API through cPanel's command-line tools on this host, which act for the user
// who runs them: no credentials needed. Each call starts one tool and waits for it, at most
// `deadline`.
class CommandLineUserAPI : public TransportUserAPI {
 public:
  explicit CommandLineUserAPI(std::string api_v2_path = "/usr/bin/cpapi2", std::string api_v3_path = "/usr/bin/uapi",
                              std::chrono::milliseconds deadline = util::limits::kToolRun);

  util::Status Send(const util::CancelToken& ctx, const Call& call, const PayloadSink& payload) override;
  Transport Kind() const override { return Transport::CommandLine; }
  bool Alive() override;
  // Revokes the agent's token first, so every call yields a new token; `existingCredentials`
  // is not used.
  util::Result<std::string> CreateApiToken(const util::CancelToken& ctx,
                                           const std::string& existingCredentials) override;
  // A non-empty key is never passed on: every local user can read a tool's arguments. The
  // panel installs with its own stored key of the certificate, and without one the install
  // is refused.
  util::Result<records::SSLInstallationResult> InstallSSLOnDomain(const util::CancelToken& ctx,
                                                                  const std::string& domain,
                                                                  const std::string& certificate,
                                                                  const std::string& key,
                                                                  const std::string& chain) override;
  // `result` receives the whole envelope and judges success itself.
  util::Status RunAPICommand(const util::CancelToken& ctx, UAPIVersion apiVersion, const std::string& module,
                             const std::string& function, const std::vector<std::string>& params,
                             Result* result) override;
  // Refuses values holding a NUL byte, which a tool's argument cannot carry.
  util::Result<records::ModifiedFileInfo> SaveFileContent(const util::CancelToken& ctx, const std::string& filename,
                                                          const std::string& content,
                                                          const std::string& targetDir) override;

 private:
  // Runs one tool and decodes and judges its output into `result`.
  util::Status run(const util::CancelToken& ctx, const std::string& binaryPath, const std::string& module,
                   const std::string& function, const std::vector<std::string>& params, Result* result);
  // No error when the panel stores the key of `certificate`.
  util::Status StoresKeyOf(const util::CancelToken& ctx, const std::string& domain, const std::string& certificate);

  const std::string apiV2Path;
  const std::string apiV3Path;
  const std::chrono::milliseconds deadline_;
};

}  // namespace adapters::control_panel::cpanel::uapi::cli
