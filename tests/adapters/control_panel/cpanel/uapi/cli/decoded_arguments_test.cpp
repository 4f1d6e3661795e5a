/*
 * Runs the command-line client against a fake tool that percent-decodes its arguments, then
 * compares what the tool recorded after decoding with the values first passed in. A value gets
 * through unchanged only if it was escaped on the way, since a bare "+" is recorded as a space and
 * "%41" as "A". The second test passes values holding a NUL byte and expects an error and no
 * recorded call.
 */
#include <gtest/gtest.h>

#include "adapters/control_panel/cpanel/uapi/cli/command_line_user_api.hpp"
#include "adapters/control_panel/cpanel/uapi/cli/decoding_tool.hpp"

namespace adapters::control_panel::cpanel::uapi::cli {
namespace {

using Args = std::vector<std::string>;

// The tools decode every value, so whatever the agent sends must arrive as the agent meant it,
// "+" and "%" included.
TEST(DecodedArguments, EveryValueReachesTheToolAsItWasGiven) {
  testing_support::DecodingTool tool;
  testing_support::TempDir root;
  CommandLineUserAPI api{tool.Cpapi2(), tool.Uapi()};
  const util::CancelToken never;
  const std::string hostile = "a+b %41%0A&c=d\n";

  ASSERT_TRUE(api.DomainInfo(never, "x+y%2e.example"));
  ASSERT_TRUE(api.CurrentlyInstalledOnDomainCertificate(never, "x+y%2e.example"));
  ASSERT_TRUE(api.GenerateCertificateSigningRequest(never, {"a.example", "b+%2C.example"}, "key%20", hostile, "L+",
                                                    "O%", "S\n"));
  // The answer must be in place before the call, because the script looks for it while it runs;
  // the calls above have none and get null data.
  tool.Answer("SSL.install_ssl", R"({"cert_id":"c1"})");
  ASSERT_TRUE(api.InstallSSLOnDomain(never, "x+y.example", "CERT+%41", "", "CHAIN%0A"));
  const std::string dir = root / "dir %2e+";
  ASSERT_TRUE(api.SaveFileContent(never, "f%41+.txt", hostile, dir));
  ASSERT_TRUE(api.AddJob(never, *records::NewJob("30 * * * *", "/opt/tool cron " + hostile)));

  // Calls are compared in run order and arguments in the order given. The script drops
  // --output=json before recording, and an empty value still shows up as a pair, as in "key=".
  const std::vector<Args> expected = {
      {"uapi", "DomainInfo", "single_domain_data", "domain=x+y%2e.example"},
      {"uapi", "SSL", "installed_host", "domain=x+y%2e.example"},
      {"uapi", "SSL", "generate_csr", "domains=a.example,b+%2C.example", "countryName=" + hostile, "localityName=L+",
       "organizationName=O%", "stateOrProvinceName=S\n", "key_id=key%20"},
      {"uapi", "SSL", "install_ssl", "domain=x+y.example", "cert=CERT+%41", "cabundle=CHAIN%0A", "key="},
      {"uapi", "Fileman", "save_file_content", "dir=" + dir, "file=f%41+.txt", "content=" + hostile},
      {"cpapi2", "Cron", "add_line", "minute=30", "hour=*", "day=*", "month=*", "weekday=*",
       "command=/opt/tool cron " + hostile},
  };
  EXPECT_EQ(tool.Calls(), expected);
  EXPECT_EQ(testing_support::ReadFile(dir + "/f%41+.txt"), hostile);
}

TEST(DecodedArguments, ValuesHoldingNulAreRefusedBeforeAnyToolRuns) {
  testing_support::DecodingTool tool;
  testing_support::TempDir root;
  CommandLineUserAPI api{tool.Cpapi2(), tool.Uapi()};
  // The explicit length keeps all three bytes; built from the literal alone, the string would end
  // at the NUL and be just "a".
  const std::string nul("a\0b", 3);
  struct Case {
    std::string file;
    std::string content;
    std::string dir;
    std::string expected;
  } cases[] = {
      {"v.txt", nul, root / "d", "the file content holds a NUL byte, which uapi cannot be given"},
      {nul, "x", root / "d", "the file name holds a NUL byte, which uapi cannot be given"},
      {"v.txt", "x", root / nul, "the target directory holds a NUL byte, which uapi cannot be given"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // Each case puts the NUL in one field only, so the message shows which value was refused.
    auto saved = api.SaveFileContent(util::CancelToken{}, c.file, c.content, c.dir);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().text(), c.expected);
  }
  EXPECT_TRUE(tool.Calls().empty());
}

}  // namespace
}  // namespace adapters::control_panel::cpanel::uapi::cli
