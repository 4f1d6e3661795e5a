#include <fmt/format.h>

#include "adapters/control_panel/cpanel/uapi/calls.hpp"
#include "adapters/control_panel/cpanel/uapi/cli/command_line_user_api.hpp"
#include "util/format_value.hpp"
#include "util/logger.hpp"
#include "util/mask.hpp"
#include "util/subprocess.hpp"
#include "util/text.hpp"

namespace adapters::control_panel::cpanel::uapi::cli {

util::Status CommandLineUserAPI::run(const util::CancelToken& ctx, const std::string& binaryPath,
                                     const std::string& module, const std::string& function,
                                     const std::vector<std::string>& params, Result* result) {
  if (result == nullptr) return util::Fail("result cannot be nil");

  std::vector<std::string> argv{binaryPath, "--output=json", module, function};
  argv.insert(argv.end(), params.begin(), params.end());
  const std::vector<std::string> args(argv.begin() + 1, argv.end());
  // Every line is masked and clipped as the HTTP lines are: a certificate argument or a tool's
  // output must not add megabytes to the log per call, and a tool may echo a key on either stream.
  util::log::Debugf("Executing UAPI command: {} {}", binaryPath,
                    util::Clip(util::FormatList(util::MaskCredentialArguments(args))));

  const bool secret_reply = RepliesWithSecret(module, function);
  const auto shown = [&](const std::string& output) {
    return secret_reply ? std::string(util::kMasked) : util::MaskAndClip(output);
  };

  // Failures name the call: "uapi SSL install_ssl timed out after 120 s".
  const std::string tool = binaryPath.substr(binaryPath.rfind('/') + 1);
  auto ran = util::RunProcess(
      argv, util::ProcessOptions{
                .Cancel = ctx, .Deadline = deadline_, .Name = fmt::format("{} {} {}", tool, module, function)});
  if (!ran || ran->ExitCode != 0 || ran->Cancelled) {
    const util::Err cause = ran ? util::Err::Make(util::DescribeExit(*ran)) : ran.error();
    const std::string stderr_text = ran ? util::MaskAndClip(ran->Stderr) : "";
    util::log::Debugf("API command failed: {} stderr: {} stdout: {}", cause.text(), stderr_text,
                      shown(ran ? ran->Stdout : ""));
    return std::unexpected(util::Err::Wrap(
        fmt::format("failed to execute UAPI command: {}, stderr: {}", cause.text(), stderr_text), cause));
  }
  if (!ran->Stderr.empty()) util::log::Warning("API command stderr: " + util::MaskAndClip(ran->Stderr));

  if (auto decoded = result->DecodeJson(ran->Stdout); !decoded) {
    util::log::Debugf("Failed to parse UAPI response: {}", shown(ran->Stdout));
    // The parser quotes the text around a syntax error, which here may be key or token.
    const util::Err cause = secret_reply ? util::Err::Make(std::string(kHiddenJsonError)) : decoded.error();
    return util::FailWrap("failed to parse UAPI response: ", cause);
  }
  if (result->Success()) return {};

  util::log::Debugf("API command failed: {}", shown(ran->Stdout));
  if (auto err = result->Error()) return std::unexpected(*err);
  // A CPAPI2 envelope can report failure without any error text; that is still a failure.
  return util::Fail("API command failed without an error message");
}

}  // namespace adapters::control_panel::cpanel::uapi::cli
