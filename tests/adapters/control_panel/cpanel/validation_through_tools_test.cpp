#include <gtest/gtest.h>

#include <filesystem>

#include "adapters/control_panel/cpanel/panel.hpp"
#include "adapters/control_panel/cpanel/uapi/cli/decoding_tool.hpp"
#include "support/tools_api_factory.hpp"

namespace adapters::control_panel::cpanel {
namespace {

using testing_support::ReadFile;

// An account whose document root is public_html in its home, published to through the tools.
class ValidationThroughTools : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root_);
    std::filesystem::create_directories(home_ / ".ssh");
    tool_.Answer("DomainInfo.single_domain_data", R"({"documentroot":")" + root_ + R"("})");
    ASSERT_TRUE(panel_.Connect(""));
  }

  util::Status Publish(const std::string& label, const std::string& code) {
    return panel_.ActivateCertificateForDomain(
        "example.com", std::make_shared<core::models::ActivationChallenge>(
                           core::models::ActivationChallenge{.Method = "HTTP", .Label = label, .Code = code}));
  }

  bool SavedAnything() const {
    for (const auto& call : tool_.Calls()) {
      if (call.at(1) == "Fileman") return true;
    }
    return false;
  }

  testing_support::DecodingTool tool_;
  testing_support::TempDir home_;
  const std::string root_ = home_ / "public_html";
  CPanel panel_{std::make_shared<testing_support::ToolsApiFactory>(tool_.Cpapi2(), tool_.Uapi()), nullptr};
};

TEST_F(ValidationThroughTools, EncodedDotsCannotClimbOutOfTheDocumentRoot) {
  for (const std::string label :
       {"/.well-known/pki-validation/%2e%2e/%2e%2e/%2e%2e/.ssh/authorized_keys",
        "/.well-known/%2E%2E%2F%2E%2E%2F.ssh/authorized_keys", "/%2e%2e/.ssh/authorized_keys"}) {
    SCOPED_TRACE(label);
    auto published = Publish(label, "ssh-ed25519 AAAAC3Nza attacker\n");
    EXPECT_FALSE(published);
    if (!published) {
      EXPECT_EQ(published.error().text(), "validation file location \"" + label +
                                              "\" does not name a file below the document root \"" + root_ + "\"");
    }
  }
  EXPECT_FALSE(std::filesystem::exists(home_ / ".ssh/authorized_keys"));
  EXPECT_FALSE(SavedAnything());
}

TEST_F(ValidationThroughTools, TheFileHoldsExactlyTheProvidersBytes) {
  const std::string code = "a+b %41%0A&c=d\r\n\xC3\xA9%";
  ASSERT_TRUE(Publish("/.well-known/pki-validation/abc.txt", code));
  EXPECT_EQ(ReadFile(root_ + "/.well-known/pki-validation/abc.txt"), code);
}

TEST_F(ValidationThroughTools, ContentHoldingNulIsRefusedAndNothingIsSaved) {
  auto published = Publish("/.well-known/pki-validation/abc.txt", std::string("before\0after", 12));
  ASSERT_FALSE(published);
  EXPECT_EQ(published.error().text(),
            "failed to save file content: the file content holds a NUL byte, which uapi cannot be given");
  EXPECT_FALSE(std::filesystem::exists(root_ + "/.well-known/pki-validation/abc.txt"));
  EXPECT_FALSE(SavedAnything());
}

// Links planted below the document root would carry cPanel's write out of it.
TEST_F(ValidationThroughTools, NoLinkBelowTheDocumentRootIsFollowed) {
  namespace fs = std::filesystem;
  testing_support::WriteFile(home_ / ".bashrc", "export PATH\n");
  fs::create_directories(home_ / "elsewhere");
  const auto refused = [&](const std::string& label, const std::string& link) {
    auto published = Publish(label, "token");
    ASSERT_FALSE(published);
    EXPECT_EQ(published.error().text(),
              "validation file location \"" + label + "\" passes through the link \"" + link + "\"");
  };

  fs::create_directory_symlink(home_ / "elsewhere", root_ + "/.well-known");
  refused("/.well-known/pki-validation/abc.txt", root_ + "/.well-known");
  EXPECT_TRUE(fs::is_empty(home_ / "elsewhere"));
  fs::remove(root_ + "/.well-known");

  fs::create_directories(root_ + "/.well-known/pki-validation");
  fs::create_symlink(home_ / ".bashrc", root_ + "/.well-known/pki-validation/abc.txt");
  refused("/.well-known/pki-validation/abc.txt", root_ + "/.well-known/pki-validation/abc.txt");
  EXPECT_EQ(ReadFile(home_ / ".bashrc"), "export PATH\n");
  EXPECT_FALSE(SavedAnything());
}

// A file already there is replaced only when it holds this very challenge: what the agent
// wrote for it on an earlier run.
TEST_F(ValidationThroughTools, AnExistingFileIsReplacedOnlyWhenItHoldsTheChallenge) {
  std::filesystem::create_directories(root_ + "/.well-known/pki-validation");
  const std::string path = root_ + "/.well-known/pki-validation/abc.txt";
  testing_support::WriteFile(path, "someone else's");
  auto published = Publish("/.well-known/pki-validation/abc.txt", "token");
  ASSERT_FALSE(published);
  EXPECT_EQ(published.error().text(),
            "validation file location \"/.well-known/pki-validation/abc.txt\" names an existing file that the agent "
            "did not write");
  EXPECT_EQ(ReadFile(path), "someone else's");
  EXPECT_FALSE(SavedAnything());

  testing_support::WriteFile(path, "token");
  EXPECT_TRUE(Publish("/.well-known/pki-validation/abc.txt", "token"));
  EXPECT_TRUE(SavedAnything());
}

// A challenge the provider did not accept leaves no file behind; a file someone else put there
// stays.
TEST_F(ValidationThroughTools, DeactivationRemovesOnlyTheChallengesOwnFile) {
  const auto challenge = std::make_shared<core::models::ActivationChallenge>(core::models::ActivationChallenge{
      .Method = "HTTP", .Label = "/.well-known/pki-validation/abc.txt", .Code = "token"});
  const std::string path = root_ + "/.well-known/pki-validation/abc.txt";
  ASSERT_TRUE(Publish(challenge->Label, challenge->Code));
  ASSERT_TRUE(panel_.DeactivateCertificateForDomain("example.com", challenge));
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(panel_.DeactivateCertificateForDomain("example.com", challenge)) << "nothing left to remove";

  testing_support::WriteFile(path, "someone else's");
  EXPECT_FALSE(panel_.DeactivateCertificateForDomain("example.com", challenge));
  EXPECT_EQ(ReadFile(path), "someone else's");
}

}  // namespace
}  // namespace adapters::control_panel::cpanel
