#include "adapters/redirect/rule_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "adapters/redirect/apache_rule_generator.hpp"
#include "support/temp_dir.hpp"

namespace adapters::redirect {
namespace {

using testing_support::Mode;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

const std::string kRule = ApacheRuleGenerator().GetRule("example.com");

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
  const mode_t previous = ::umask(022);
  ASSERT_TRUE(AddRuleToFile(file, kRule));
  ::umask(previous);
  EXPECT_EQ(ReadFile(file), kRule);
  EXPECT_EQ(Mode(file), 0644u);
  struct stat before {};
  ::stat(file.c_str(), &before);
  ASSERT_TRUE(AddRuleToFile(file, kRule));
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
  ASSERT_TRUE(AddRuleToFile(file, kRule));
  EXPECT_EQ(ReadFile(file), kRule + existing);
  EXPECT_EQ(Mode(file), 0640u);
}

TEST(RuleFile, DisableRemovesEveryCopyAndLeavesMissingFilesMissing) {
  TempDir root;
  const std::string file = root / ".htaccess";
  WriteFile(file, kRule + "keep\n" + kRule);
  ASSERT_TRUE(RemoveRuleFromFile(file, kRule));
  EXPECT_EQ(ReadFile(file), "keep\n");

  ASSERT_TRUE(RemoveRuleFromFile(root / "absent/.htaccess", kRule));
  ASSERT_TRUE(RemoveRuleFromFile(root / ".missing", kRule));
  EXPECT_EQ(Mode(root / ".missing"), 0u);
}

TEST(RuleFile, UnreadableExistingFileIsNotWritten) {
  TempDir root;
  const std::string dir_in_the_way = root / ".htaccess";
  ASSERT_EQ(::mkdir(dir_in_the_way.c_str(), 0755), 0);
  EXPECT_FALSE(AddRuleToFile(dir_in_the_way, kRule));
  EXPECT_FALSE(RemoveRuleFromFile(dir_in_the_way, kRule));
}

}  // namespace
}  // namespace adapters::redirect
