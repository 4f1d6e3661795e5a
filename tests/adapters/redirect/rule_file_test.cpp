#include "adapters/redirect/rule_file.hpp"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "adapters/redirect/apache_rule_generator.hpp"
#include "support/child.hpp"
#include "support/temp_dir.hpp"

namespace adapters::redirect {
namespace {

using testing_support::Mode;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

const std::string kRule = ApacheRuleGenerator().GetRule("example.com");

std::string WithCrLf(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// The rule file at `path`, its directory taken as the document root.
core::models::RuleFile At(const std::string& path) {
  const std::filesystem::path file(path);
  auto root = core::models::DocumentRoot::Check(file.parent_path().string());
  return core::models::RuleFile::Check(root.value(), file.filename().string()).value();
}

bool IsLink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

TEST(ApacheRuleGenerator, OneFixedBlockForEveryDomain) {
  ApacheRuleGenerator generator;
  EXPECT_EQ(generator.GetRule("a.example"), generator.GetRule("b.example"));
  EXPECT_EQ(generator.GetTargetFile(), ".htaccess");
  EXPECT_EQ(std::count(kRule.begin(), kRule.end(), '\n'), 11);
  EXPECT_EQ(kRule.find("example"), std::string::npos);
  EXPECT_NE(kRule.find("\n\tRewriteRule ^(.*)$ \"https://%{HTTP_HOST}%{REQUEST_URI}\" [R=301,L]\n"), std::string::npos);
}

TEST(RuleFile, MissingFileIsCreatedWithExactlyTheBlockOnce) {
  TempDir root;
  const std::string file = root / ".htaccess";
  // Hardened accounts run with umask 077; the web server, another user, must read the file.
  const mode_t previous = ::umask(077);
  ASSERT_TRUE(AddRuleToFile(At(file), kRule));
  ::umask(previous);
  EXPECT_EQ(ReadFile(file), kRule);
  EXPECT_EQ(Mode(file), 0644u);
  struct stat before {};
  ::stat(file.c_str(), &before);
  ASSERT_TRUE(AddRuleToFile(At(file), kRule));
  struct stat after {};
  ::stat(file.c_str(), &after);
  EXPECT_EQ(before.st_ino, after.st_ino) << "a second enable must not rewrite the file";
  EXPECT_EQ(ReadFile(file), kRule);
}

TEST(RuleFile, BlockGoesOnTopOfExistingRulesWhichStayByteForByte) {
  TempDir root;
  const std::string file = root / ".htaccess";
  const std::string existing = "Options -Indexes\r\nDirectoryIndex index.php\n\xEF\xBB\xBFtail";
  WriteFile(file, existing);
  ::chmod(file.c_str(), 0640);
  ASSERT_TRUE(AddRuleToFile(At(file), kRule));
  EXPECT_EQ(ReadFile(file), kRule + existing);
  EXPECT_EQ(Mode(file), 0640u);
}

TEST(RuleFile, DisableRemovesEveryCopyAndLeavesMissingFilesMissing) {
  TempDir root;
  const std::string file = root / ".htaccess";
  WriteFile(file, kRule + "keep\n" + kRule);
  ASSERT_TRUE(RemoveRuleFromFile(At(file), kRule));
  EXPECT_EQ(ReadFile(file), "keep\n");

  ASSERT_TRUE(RemoveRuleFromFile(At(root / "absent/.htaccess"), kRule));
  ASSERT_TRUE(RemoveRuleFromFile(At(root / ".missing"), kRule));
  EXPECT_EQ(Mode(root / ".missing"), 0u);
}

TEST(RuleFile, UnreadableExistingFileIsNotWritten) {
  TempDir root;
  const std::string dir_in_the_way = root / ".htaccess";
  ASSERT_EQ(::mkdir(dir_in_the_way.c_str(), 0755), 0);
  EXPECT_FALSE(AddRuleToFile(At(dir_in_the_way), kRule));
  EXPECT_FALSE(RemoveRuleFromFile(At(dir_in_the_way), kRule));
}

// A named pipe would block a plain open for ever, and with it the run and its lock; a huge
// file would be held in memory whole. Both are refused at once and left as they are.
TEST(RuleFile, OnlyASmallRegularFileIsRead) {
  TempDir root;
  const std::string pipe = root / ".htaccess";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  const auto from_pipe = AddRuleToFile(At(pipe), kRule);
  ASSERT_FALSE(from_pipe);
  EXPECT_EQ(from_pipe.error().text(), pipe + " is not a regular file");
  EXPECT_FALSE(RuleInFile(At(pipe), kRule));
  EXPECT_FALSE(RemoveRuleFromFile(At(pipe), kRule));

  TempDir other;
  const std::string huge = other / ".htaccess";
  const std::string content((4 << 20) + 1, '#');
  WriteFile(huge, content);
  const auto too_large = AddRuleToFile(At(huge), kRule);
  ASSERT_FALSE(too_large);
  EXPECT_EQ(too_large.error().text(), huge + " is larger than 4194304 bytes");
  EXPECT_EQ(ReadFile(huge).size(), content.size());

  WriteFile(huge, content.substr(1));
  EXPECT_TRUE(AddRuleToFile(At(huge), kRule)) << "4 MiB is still a rule file";
}

// An account layout: the document root, a file of the account beside it, and a link in place
// of the rules file.
struct LinkedRules {
  TempDir home;
  std::string root = home / "public_html";
  std::string file = root + "/.htaccess";
  std::string bashrc = home / ".bashrc";
  // A target starting with $HOME/ is made absolute.
  explicit LinkedRules(const std::string& link_target) {
    ::mkdir(root.c_str(), 0755);
    ::mkdir((root + "/conf").c_str(), 0755);
    WriteFile(bashrc, "export PATH\n");
    WriteFile(root + "/conf/rules", "Options -Indexes\n");
    const std::string absolute = link_target.starts_with("$HOME/") ? home / link_target.substr(6) : link_target;
    ::symlink(absolute.c_str(), file.c_str());
  }
};

TEST(RuleFile, LinksLeavingTheDocumentRootOrDanglingAreNotWrittenThrough) {
  const std::pair<const char*, std::function<util::Status(const std::string&)>> operations[] = {
      {"enable", [](const std::string& f) { return AddRuleToFile(At(f), kRule); }},
      {"disable", [](const std::string& f) { return RemoveRuleFromFile(At(f), kRule); }},
      // The check refuses the same links, so a rule behind one never counts as in place.
      {"check",
       [](const std::string& f) -> util::Status {
         auto found = RuleInFile(At(f), kRule);
         if (!found) return std::unexpected(found.error());
         return {};
       }},
  };
  struct Case {
    const char* target;
    const char* error_part;
  } cases[] = {
      {"../.bashrc", "outside the document root"},         {"$HOME/.bashrc", "outside the document root"},
      {"conf/../../.bashrc", "outside the document root"}, {"../new-file", "target cannot be resolved"},
      {"conf/missing", "target cannot be resolved"},
  };
  for (const auto& [name, operation] : operations) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(name) + " through " + c.target);
      LinkedRules account(c.target);
      const auto result = operation(account.file);
      ASSERT_FALSE(result);
      EXPECT_NE(result.error().text().find(account.file), std::string::npos) << result.error().text();
      EXPECT_NE(result.error().text().find(c.error_part), std::string::npos) << result.error().text();
      EXPECT_EQ(ReadFile(account.bashrc), "export PATH\n");
      EXPECT_EQ(Mode(account.home / "new-file"), 0u);
      EXPECT_EQ(Mode(account.root + "/conf/missing"), 0u);
      EXPECT_TRUE(IsLink(account.file));
    }
  }
}

TEST(RuleFile, LinkToAFileInsideTheDocumentRootIsWrittenThrough) {
  LinkedRules account("conf/rules");
  ASSERT_TRUE(AddRuleToFile(At(account.file), kRule));
  EXPECT_TRUE(IsLink(account.file));
  EXPECT_EQ(ReadFile(account.root + "/conf/rules"), kRule + "Options -Indexes\n");
  ASSERT_TRUE(RemoveRuleFromFile(At(account.file), kRule));
  EXPECT_TRUE(IsLink(account.file));
  EXPECT_EQ(ReadFile(account.root + "/conf/rules"), "Options -Indexes\n");
}

// A group other than the process's own: a supplementary group of the user, or any group
// when running as root.
std::optional<gid_t> ForeignGroup() {
  if (::geteuid() == 0) return 23456;
  std::vector<gid_t> groups(static_cast<std::size_t>(::getgroups(0, nullptr)));
  groups.resize(static_cast<std::size_t>(::getgroups(static_cast<int>(groups.size()), groups.data())));
  for (gid_t g : groups) {
    if (g != ::getegid()) return g;
  }
  return std::nullopt;
}

TEST(RuleFile, RewriteKeepsModeOwnerAndGroupSoTheWebServerCanStillReadIt) {
  const auto group = ForeignGroup();
  if (!group) GTEST_SKIP() << "the test user has no second group to give the file";
  std::vector<uid_t> owners{::geteuid()};
  if (::geteuid() == 0) owners.push_back(12345);
  for (uid_t owner : owners) {
    SCOPED_TRACE("owner " + std::to_string(owner));
    TempDir root;
    const std::string file = root / ".htaccess";
    WriteFile(file, "Options -Indexes\n");
    ASSERT_EQ(::chown(file.c_str(), owner, *group), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    for (const bool enable : {true, false}) {
      ASSERT_TRUE(enable ? AddRuleToFile(At(file), kRule) : RemoveRuleFromFile(At(file), kRule));
      struct stat st {};
      ASSERT_EQ(::stat(file.c_str(), &st), 0);
      EXPECT_EQ(st.st_gid, *group);
      EXPECT_EQ(st.st_uid, owner);
      EXPECT_EQ(st.st_mode & 07777, 0640u);
    }
    EXPECT_EQ(ReadFile(file), "Options -Indexes\n");
  }
}

TEST(RuleFile, BlockIsRecognisedWhateverTheLineEndings) {
  struct Case {
    const char* name;
    std::string before, block, after;
  } cases[] = {
      {"all LF", "A\n", kRule, "B\n"},
      {"all CRLF", "A\r\n", WithCrLf(kRule), "B\r\n"},
      {"CRLF file, LF block", "A\r\n", kRule, "B\r\n"},
      {"CRLF block at the very top", "", WithCrLf(kRule), "B\r\n\r\n"},
      {"mixed block", "\r\n", WithCrLf(kRule.substr(0, 40)) + kRule.substr(40), "B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir root;
    const std::string file = root / ".htaccess";
    WriteFile(file, c.before + c.block + c.after);
    struct stat before {};
    ::stat(file.c_str(), &before);
    ASSERT_TRUE(AddRuleToFile(At(file), kRule));
    struct stat after {};
    ::stat(file.c_str(), &after);
    EXPECT_EQ(before.st_ino, after.st_ino) << "the block is there; nothing may be written";
    EXPECT_EQ(ReadFile(file), c.before + c.block + c.after);

    ASSERT_TRUE(RemoveRuleFromFile(At(file), kRule));
    EXPECT_EQ(ReadFile(file), c.before + c.after);
  }
}

TEST(RuleFile, DisableRemovesCopiesInEitherLineEnding) {
  TempDir root;
  const std::string file = root / ".htaccess";
  WriteFile(file, WithCrLf(kRule) + "keep\r\n" + kRule + "\xEF\xBB\xBF\r" + WithCrLf(kRule));
  ASSERT_TRUE(RemoveRuleFromFile(At(file), kRule));
  EXPECT_EQ(ReadFile(file), "keep\r\n\xEF\xBB\xBF\r");
}

// A file whose group the account cannot give a new file (the account is not in that group)
// cannot be replaced whole; rewriting it in place, a kill would leave it empty and the site's
// own rules lost. It is refused, named, and left as it is.
TEST(RuleFile, FileWhoseGroupANewFileCannotHaveIsRefusedAndKept) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make an account and a group it is not in";
  constexpr uid_t kAccount = 23457;
  constexpr gid_t kForeignGroup = 23458;
  TempDir root;
  const std::string file = root / ".htaccess";
  const std::string own_rules = "<Files \"config.php\">\n  Require all denied\n</Files>\n";
  WriteFile(file, own_rules);
  ASSERT_EQ(::chown(root.path().c_str(), kAccount, kAccount), 0);
  ASSERT_EQ(::chown(file.c_str(), kAccount, kForeignGroup), 0);
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  const std::string answer = testing_support::InChild([&]() -> std::string {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kAccount) != 0 || ::setuid(kAccount) != 0) return "setuid failed";
    std::string failures;
    for (const bool enable : {true, false}) {
      const auto result = enable ? AddRuleToFile(At(file), kRule) : RemoveRuleFromFile(At(file), kRule);
      if (result) {
        failures += "rewritten; ";
      } else if (result.error().text().find("not rewriting " + file + ": a new file cannot be given its owner") ==
                 std::string::npos) {
        failures += "error: " + result.error().text() + "; ";
      }
    }
    return failures;
  });
  EXPECT_EQ(answer, "");
  EXPECT_EQ(ReadFile(file), own_rules);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_gid, kForeignGroup);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root.path()), std::filesystem::directory_iterator()), 1)
      << "no temporary file stays";
}

// A write killed earlier leaves its temporary file beside the rules; the next run clears it,
// also when it finds the block in place and writes nothing.
TEST(RuleFile, NextRunClearsWhatAKilledWriteLeft) {
  TempDir root;
  const std::string file = root / ".htaccess";
  WriteFile(file, kRule + "Options -Indexes\n");
  const std::string leftover = root / "..htaccess.keelcert-tmp.4194304.Xy12ab";
  const std::string theirs = root / ".htaccess.bak";
  WriteFile(leftover, kRule);
  WriteFile(theirs, "keep");
  ASSERT_TRUE(AddRuleToFile(At(file), kRule));
  EXPECT_EQ(Mode(leftover), 0u);
  EXPECT_EQ(ReadFile(theirs), "keep");
  EXPECT_EQ(ReadFile(file), kRule + "Options -Indexes\n");
}

}  // namespace
}  // namespace adapters::redirect
