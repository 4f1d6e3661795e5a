// The register command as a user runs it: a registration token must never leave in clear.

#include <gtest/gtest.h>

#include "support/run_agent.hpp"
#include "support/tcp_listener.hpp"
#include "support/temp_dir.hpp"

namespace {

using testing_support::AgentEnv;
using testing_support::ReadFile;
using testing_support::RunAgent;
using testing_support::TempDir;

TEST(RegisterCommand, RefusesAProviderUrlWithoutTlsBeforeContactingOrStoringAnything) {
  TempDir home;
  const AgentEnv env{.WorkDir = home.path(), .Vars = {{"HOME", home.path()}}};
  testing_support::TcpListener provider(/*hang_up=*/true);
  const std::string peer = "127.0.0.1:" + std::to_string(provider.Port());
  for (const std::string& url : {peer + "/api/", "http://" + peer + "/api/"}) {
    SCOPED_TRACE(url);
    const auto run = RunAgent({"register", "--token", "reg-SECRET-1", "--url", url}, env);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Stdout, "{\"error\": \"Error: refusing provider URL \\\"" + url +
                              "\\\": it must be an https:// URL with a host\"}\n");
  }
  EXPECT_EQ(provider.Received(), "");
  EXPECT_EQ(ReadFile(home / ".keelcert-agent/manager.json"), "{}");
}

}  // namespace
