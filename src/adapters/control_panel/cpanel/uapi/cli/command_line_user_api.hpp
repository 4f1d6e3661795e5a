#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "adapters/control_panel/cpanel/uapi/user_api.hpp"
#include "util/limits.hpp"
#include "util/subprocess.hpp"

namespace adapters::control_panel::cpanel::uapi::cli {

// The user API through cPanel's command-line tools on this host, which act for the user
// who runs them: no credentials needed. Each call starts one tool and waits for it, at most
// `deadline`.
class CommandLineUserAPI : public UserAPI {
 public:
  explicit CommandLineUserAPI(std::string api_v2_path = "/usr/bin/cpapi2", std::string api_v3_path = "/usr/bin/uapi",
                              std::chrono::milliseconds deadline = util::limits::kToolRun);

  // What the tools need done differently happens here: an argument holding a NUL byte, which a
  // tool's argument cannot carry, is refused; a new token first revokes the agent's old one, so
  // every call yields a new token; a signing request names its key last; and a non-empty
  // private key is never passed on, since every local user can read a tool's arguments: the
  // panel installs with its own stored key of the certificate, and without one the install is
  // refused.
  util::Status Send(const util::CancelToken& ctx, const Call& call, const PayloadSink& payload) override;
  // `result` receives the whole envelope and judges success itself.
  util::Status RunAPICommand(const util::CancelToken& ctx, UAPIVersion apiVersion, const std::string& module,
                             const std::string& function, const std::vector<std::string>& params,
                             Result* result) override;

 private:
  // Runs one tool and decodes and judges its output into `result`.
  util::Status run(const util::CancelToken& ctx, const std::string& binaryPath, const std::string& module,
                   const std::string& function, const std::vector<std::string>& params, Result* result);
  // Sends `call` as the tool takes it, without a further look at its arguments.
  util::Status SendLaidOut(const util::CancelToken& ctx, const Call& call, const PayloadSink& payload);
  // No error when the panel stores the key of `certificate`.
  util::Status StoresKeyOf(const util::CancelToken& ctx, const std::string& domain, const std::string& certificate);

  const std::string apiV2Path;
  const std::string apiV3Path;
  const std::chrono::milliseconds deadline_;
};

}  // namespace adapters::control_panel::cpanel::uapi::cli
