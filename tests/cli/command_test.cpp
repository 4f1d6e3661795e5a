#include "cli/command.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace cli {
namespace {

// A small tree shaped like the agent's: a root without body, two subcommands.
struct Tree {
  std::string config, token, url;
  bool force = false;
  int runs = 0;
  Command root{"manager", "short", "Long text."};

  Tree() {
    root.SetVersion("1.2.3");
    auto reg = std::make_unique<Command>("register", "Register", "", [this] {
      ++runs;
      return util::Status{};
    });
    reg->TextFlag(&token, "token", 't', "", "JWT token", true);
    reg->TextFlag(&url, "url", 'u', "https://default", "Vendor URL", true);
    root.AddCommand(std::move(reg));
    auto un = std::make_unique<Command>("uninstall", "Uninstall", "", [this] {
      ++runs;
      return util::Fail("body failed");
    });
    un->SwitchFlag(&force, "force", 'f', false, "Force");
    root.AddCommand(std::move(un));
    root.AddHelpCommand();
    root.PersistentTextFlag(&config, "config", "", "config file");
    config = "/default/path";
  }

  util::Status Run(const std::vector<std::string>& args) { return root.Execute(args, out, err); }
  std::ostringstream out, err;
};

TEST(CommandTree, RequiredFlagsAreCheckedByPresenceInNameOrder) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"register"}, "required flag(s) \"token\", \"url\" not set"},
      {{"register", "-t", "x"}, "required flag(s) \"url\" not set"},
      {{"register", "--url=https://default"}, "required flag(s) \"token\" not set"},
  };
  for (const Case& c : cases) {
    Tree tree;
    auto result = tree.Run(c.args);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(), c.error);
    EXPECT_EQ(tree.runs, 0);
  }
}

TEST(CommandTree, FlagFormsAndExtraWordsAreAccepted) {
  Tree tree;
  ASSERT_TRUE(tree.Run({"--config", "/c.json", "register", "extra", "-tTOKEN", "--url", "https://u", "more"}));
  EXPECT_EQ(tree.runs, 1);
  EXPECT_EQ(tree.token, "TOKEN");
  EXPECT_EQ(tree.url, "https://u");
  EXPECT_EQ(tree.config, "/c.json");

  Tree empty_values;
  ASSERT_TRUE(empty_values.Run({"register", "--token=", "-u=", "--config=/x"}));
  EXPECT_EQ(empty_values.token, "");
  EXPECT_EQ(empty_values.config, "/x");
}

TEST(CommandTree, BodyErrorsAndSwitchesPassThrough) {
  Tree tree;
  auto result = tree.Run({"uninstall", "-f"});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(), "body failed");
  EXPECT_TRUE(tree.force);
  EXPECT_NE(tree.err.str().find("Usage:\n  manager uninstall [flags]"), std::string::npos);

  Tree silent;
  silent.root.SetSilenceUsage(true);
  ASSERT_FALSE(silent.Run({"uninstall", "--force=false"}));
  EXPECT_FALSE(silent.force);
  EXPECT_EQ(silent.err.str(), "");
}

TEST(CommandTree, ParserErrors) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"regster"}, "unknown command \"regster\" for \"manager\"\n\nDid you mean this?\n\tregister\n"},
      {{"bogus"}, "unknown command \"bogus\" for \"manager\""},
      {{"unin"}, "unknown command \"unin\" for \"manager\"\n\nDid you mean this?\n\tuninstall\n"},
      {{"register", "--nope"}, "unknown flag: --nope"},
      {{"register", "-x"}, "unknown shorthand flag: 'x' in -x"},
      {{"register", "--token"}, "flag needs an argument: --token"},
      {{"register", "-t"}, "flag needs an argument: 't' in -t"},
      {{"uninstall", "--force=maybe"}, "invalid argument \"maybe\" for \"-f, --force\" flag: expected true or false"},
      {{"uninstall", "-v"}, "unknown shorthand flag: 'v' in -v"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
    Tree tree;
    auto result = tree.Run(c.args);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(), c.error);
    EXPECT_EQ(tree.runs, 0);
  }
}

TEST(CommandTree, HelpVersionAndBareRoot) {
  Tree version;
  ASSERT_TRUE(version.Run({"-v"}));
  EXPECT_EQ(version.out.str(), "manager version 1.2.3\n");

  Tree bare;
  ASSERT_TRUE(bare.Run({}));
  const std::string help = bare.out.str();
  EXPECT_EQ(help.rfind("Long text.\n\nUsage:\n  manager [command]\n\nAvailable Commands:\n", 0), 0u) << help;
  EXPECT_NE(help.find("  help        Help about any command\n"), std::string::npos);
  EXPECT_NE(help.find("      --config string   config file\n"), std::string::npos);

  Tree sub_help;
  ASSERT_TRUE(sub_help.Run({"register", "--help"}));
  EXPECT_NE(sub_help.out.str().find("  -u, --url string     Vendor URL (default \"https://default\")\n"),
            std::string::npos)
      << sub_help.out.str();
  EXPECT_EQ(sub_help.runs, 0);

  Tree help_cmd;
  ASSERT_TRUE(help_cmd.Run({"help", "register"}));
  EXPECT_EQ(help_cmd.out.str(), sub_help.out.str());

  Tree unknown_topic;
  ASSERT_TRUE(unknown_topic.Run({"help", "nope"}));
  EXPECT_EQ(unknown_topic.err.str().rfind("Unknown help topic [`nope`]\nUsage:", 0), 0u);
}

}  // namespace
}  // namespace cli
