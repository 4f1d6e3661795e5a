#include "cli/commands.hpp"

namespace cli {

std::unique_ptr<Command> NewRegisterCommand(Options& options) {
  auto command = std::make_unique<Command>("register", "Register with a provided token",
                                           "Registers the keelcert-agent instance using the provided JWT token.",
                                           [] { return util::Fail("not implemented"); });
  command->TextFlag(&options.token, "token", 't', "", "JWT token for registration", /*required=*/true);
  command->TextFlag(&options.url, "url", 'u', KEELCERT_PROVIDER_URL, "Vendor URL", /*required=*/true);
  command->TextFlag(&options.panelCred, "panel-cred", 'p', "", "Control panel credential");
  return command;
}

}  // namespace cli
