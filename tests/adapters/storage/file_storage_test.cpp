#include "adapters/storage/file_storage.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/temp_dir.hpp"
#include "util/json.hpp"

namespace adapters::storage {
namespace {

using testing_support::Mode;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// A store with the start-up defaults the real process has.
struct Fixture {
  TempDir dir;
  config::ConfigStore store;
  Fixture() {
    store.SetDefault("user.name", "alice");
    store.SetDefault("ssl.csr.defaultCountryName", "US");
    store.SetDefault("vendor.sample.url", "https://localhost/api/v1/certdesk/");
  }
  std::shared_ptr<FileStorage> Open(const std::string& path) {
    auto storage = NewFileStorage(path, store);
    EXPECT_TRUE(storage.has_value()) << storage.error().text();
    return storage ? *storage : nullptr;
  }
};

TEST(FileStorage, CreatesMissingDirectoryAndFileWithPrivateModes) {
  Fixture f;
  const std::string path = f.dir / "a/b/manager.json";
  auto storage = f.Open(path);
  ASSERT_TRUE(storage);
  EXPECT_EQ(Mode(f.dir / "a/b"), 0755u);
  EXPECT_EQ(Mode(path), 0600u);
  EXPECT_EQ(ReadFile(path), "{}");
  EXPECT_EQ(storage->GetVendorUrl().error().text(), "vendor url not found");
  EXPECT_EQ(storage->GetVendorCredentials().error().text(), "vendor credentials not found");
  EXPECT_EQ(storage->GetControlPanelCredentials().error().text(), "panel credentials not found");
}

TEST(FileStorage, MembersMatchWithoutCaseAndEmptyDiffersFromNull) {
  Fixture f;
  const std::string path = f.dir / "manager.json";
  WriteFile(path, R"({"Vendor":{"URL":"https://p.example","credentials":null},"panel":{"credentials":""}})");
  auto storage = f.Open(path);
  ASSERT_TRUE(storage);
  EXPECT_EQ(storage->GetVendorUrl().value(), "https://p.example");
  EXPECT_EQ(storage->GetVendorCredentials().error().text(), "vendor credentials not found");
  EXPECT_EQ(storage->GetControlPanelCredentials().value(), "");
  ASSERT_TRUE(storage->Close());
  const auto written = util::json::Parse(ReadFile(path)).value();
  EXPECT_EQ(written["vendor"]["url"], "https://p.example");
  EXPECT_FALSE(written.contains("Vendor"));
}

TEST(FileStorage, UnreadableContentFailsConstructionAndIsLeftAlone) {
  for (const char* content : {"{broken", ""}) {
    SCOPED_TRACE(content);
    Fixture f;
    const std::string path = f.dir / "manager.json";
    WriteFile(path, content);
    auto storage = NewFileStorage(path, f.store);
    ASSERT_FALSE(storage);
    EXPECT_EQ(storage.error().text().rfind("failed to read config file: ", 0), 0u) << storage.error().text();
    EXPECT_EQ(ReadFile(path), content);
  }
}

TEST(FileStorage, RelativePathIsResolvedAgainstTheWorkingDirectory) {
  Fixture f;
  char previous[4096];
  ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(::chdir(f.dir.path().c_str()), 0);
  auto storage = NewFileStorage("sub/../creds.json", f.store);
  ASSERT_EQ(::chdir(previous), 0);
  ASSERT_TRUE(storage);
  EXPECT_EQ((*storage)->FilePath(), f.dir / "creds.json");
}

TEST(FileStorage, StoreWritesSortedIndentedFileWithDefaultsAtModeSixHundred) {
  Fixture f;
  const std::string path = f.dir / "manager.json";
  WriteFile(path, "{}");
  ::chmod(path.c_str(), 0644);
  auto storage = f.Open(path);
  ASSERT_TRUE(storage);
  ASSERT_TRUE(storage->StoreVendorUrl("https://p.example/api"));
  EXPECT_EQ(ReadFile(path),
            "{\n"
            "  \"ssl\": {\n    \"csr\": {\n      \"defaultcountryname\": \"US\"\n    }\n  },\n"
            "  \"user\": {\n    \"name\": \"alice\"\n  },\n"
            "  \"vendor\": {\n    \"sample\": {\n      \"url\": \"https://localhost/api/v1/certdesk/\"\n    },\n"
            "    \"url\": \"https://p.example/api\"\n  }\n"
            "}");
  EXPECT_EQ(Mode(path), 0600u);
  EXPECT_EQ(storage->GetVendorUrl().value(), "https://p.example/api");
}

TEST(FileStorage, MembersWrittenByAnotherProcessSurviveAStore) {
  Fixture f;
  const std::string path = f.dir / "manager.json";
  auto storage = f.Open(path);
  ASSERT_TRUE(storage);
  WriteFile(path, R"({"panel":{"credentials":"from-other-process"}})");
  ASSERT_TRUE(storage->StoreVendorCredentials("vendor-token"));
  const auto written = util::json::Parse(ReadFile(path)).value();
  EXPECT_EQ(written["panel"]["credentials"], "from-other-process");
  EXPECT_EQ(written["vendor"]["credentials"], "vendor-token");

  // A value set here stays visible after re-reading a file that lacks it.
  WriteFile(path, "{}");
  ASSERT_TRUE(storage->Open());
  EXPECT_EQ(storage->GetVendorCredentials().value(), "vendor-token");
  EXPECT_FALSE(storage->GetControlPanelCredentials());

  // A file damaged after construction is replaced on the next write.
  WriteFile(path, "{damaged");
  ASSERT_TRUE(storage->Close());
  EXPECT_TRUE(util::json::Parse(ReadFile(path)).has_value());
}

// An uninstall that removed the file while this command ran: writing it back would leave the
// token on disk with no agent to use it.
TEST(FileStorage, AFileRemovedUnderTheCommandIsNotWrittenBack) {
  Fixture f;
  const std::string path = f.dir / "manager.json";
  auto storage = f.Open(path);
  ASSERT_TRUE(storage);
  ASSERT_TRUE(storage->StoreVendorCredentials("vendor-token"));
  ASSERT_EQ(::unlink(path.c_str()), 0);
  for (const auto& written : {storage->Close(), storage->StorePanelCredentials("panel-token")}) {
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().text(),
              "the credential file " + path + " was removed while the command ran; not writing it back");
  }
  EXPECT_EQ(::access(path.c_str(), F_OK), -1);
}

TEST(FileStorage, DestroyRemovesTheAgentDirectoryOrOnlyAForeignFile) {
  Fixture own;
  const std::string agent_dir = own.dir / ".keelcert-agent";
  auto storage = own.Open(agent_dir + "/manager.json");
  ASSERT_TRUE(storage);
  WriteFile(agent_dir + "/other", "x");
  ASSERT_TRUE(storage->Destroy());
  EXPECT_EQ(Mode(agent_dir), 0u);
  EXPECT_TRUE(storage->Destroy());
  EXPECT_FALSE(storage->Close());

  Fixture foreign;
  const std::string shared_dir = foreign.dir / "etc";
  auto elsewhere = foreign.Open(shared_dir + "/creds.json");
  ASSERT_TRUE(elsewhere);
  WriteFile(shared_dir + "/unrelated.conf", "keep me");
  WriteFile(elsewhere->RunLockPath(), "");
  WriteFile(shared_dir + "/status.json", "{}");
  ASSERT_TRUE(elsewhere->Destroy());
  EXPECT_EQ(Mode(shared_dir + "/creds.json"), 0u);
  EXPECT_EQ(Mode(shared_dir + "/creds.json.lock"), 0u) << "the run lock is the agent's file too";
  EXPECT_EQ(Mode(shared_dir + "/status.json"), 0u) << "so is the run's status";
  EXPECT_EQ(ReadFile(shared_dir + "/unrelated.conf"), "keep me");
  EXPECT_TRUE(elsewhere->Destroy());
}

}  // namespace
}  // namespace adapters::storage
