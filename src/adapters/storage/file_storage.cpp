#include "adapters/storage/file_storage.hpp"

#include <filesystem>

#include "adapters/status/status_file.hpp"
#include "util/fs.hpp"

namespace adapters::storage {
namespace {

constexpr const char* kVendorUrlKey = "vendor.url";
constexpr const char* kVendorCredentialsKey = "vendor.credentials";
constexpr const char* kPanelCredentialsKey = "panel.credentials";
constexpr const char* kAgentDirName = ".keelcert-agent";
constexpr mode_t kDirMode = 0755;
constexpr mode_t kFileMode = 0600;

std::string DirectoryOf(const std::string& path) { return std::filesystem::path(path).parent_path().string(); }

bool IsEmptyFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) == 0 && !ec;
}

}  // namespace

util::Result<std::shared_ptr<FileStorage>> NewFileStorage(const std::string& filePath, config::ConfigStore& store,
                                                          EmptyFile empty) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(filePath, ec);
  if (ec) return util::FailWrap("failed to get absolute path: ", util::Err::Make(ec.message()));
  absolute = absolute.lexically_normal();
  if (!absolute.has_filename()) absolute = absolute.parent_path();
  const std::string path = absolute.string();

  const util::Fs& fs = util::GlobalFs();
  if (auto made = fs.MkdirAll(DirectoryOf(path), kDirMode); !made) {
    return util::FailWrap("failed to create config directory: ", made.error());
  }
  fs.RemoveLeftovers(path);
  if (fs.Stat(path) == util::FileState::Missing) {
    if (auto created = fs.WriteFile(path, "{}", kFileMode); !created) {
      return util::FailWrap("failed to create config file: ", created.error());
    }
  } else if (empty == EmptyFile::StartsAfresh && IsEmptyFile(path)) {
    if (auto created = fs.WriteFile(path, "{}", kFileMode); !created) {
      return util::FailWrap("failed to create config file: ", created.error());
    }
  }
  store.SetConfigFile(path, config::FileFormat::Json);
  if (auto read = store.ReadInConfig(); !read) return util::FailWrap("failed to read config file: ", read.error());
  return std::make_shared<FileStorage>(path, store);
}

util::Status FileStorage::Open() {
  std::lock_guard lock(mu);
  return store_.ReadInConfig();
}

util::Status FileStorage::Close() {
  std::lock_guard lock(mu);
  return safeWriteConfig();
}

// The agent's own directory goes as a whole (logs included); a credential file kept in some
// other directory goes alone, so that files the agent did not create survive.
util::Status FileStorage::Destroy() {
  std::lock_guard lock(mu);
  const std::string dir = DirectoryOf(filePath);
  if (std::filesystem::path(dir).filename() == kAgentDirName) return util::GlobalFs().RemoveAll(dir);
  if (auto removed = util::GlobalFs().Remove(filePath); !removed) return removed;
  if (auto removed = util::GlobalFs().Remove(status::StatusFileBeside(filePath)); !removed) return removed;
  return util::GlobalFs().Remove(RunLockPath());
}

util::Result<std::string> FileStorage::Get(const char* key, const char* not_found) {
  std::lock_guard lock(mu);
  if (auto value = store_.GetString(key)) return *value;
  return util::Fail(not_found);
}

util::Result<std::string> FileStorage::GetVendorUrl() { return Get(kVendorUrlKey, "vendor url not found"); }

util::Result<std::string> FileStorage::GetVendorCredentials() {
  return Get(kVendorCredentialsKey, "vendor credentials not found");
}

util::Result<std::string> FileStorage::GetControlPanelCredentials() {
  return Get(kPanelCredentialsKey, "panel credentials not found");
}

util::Status FileStorage::Store(const char* key, const std::string& value) {
  std::lock_guard lock(mu);
  store_.Set(key, value);
  return safeWriteConfig();
}

util::Status FileStorage::StoreVendorUrl(const std::string& url) { return Store(kVendorUrlKey, url); }

util::Status FileStorage::StoreVendorCredentials(const std::string& credentials) {
  return Store(kVendorCredentialsKey, credentials);
}

util::Status FileStorage::StorePanelCredentials(const std::string& credentials) {
  return Store(kPanelCredentialsKey, credentials);
}

// Called with the lock held. A damaged file that cannot be merged is simply replaced; the
// write itself never leaves a half-written credential file behind. A file removed while the
// command ran (uninstall) stays removed: writing it back would leave credentials behind.
util::Status FileStorage::safeWriteConfig() {
  if (util::GlobalFs().Stat(filePath) == util::FileState::Missing) {
    return util::Fail("the credential file " + filePath + " was removed while the command ran; not writing it back");
  }
  (void)store_.MergeInConfig();
  return util::GlobalFs().WriteFile(filePath, store_.Serialize(), kFileMode);
}

}  // namespace adapters::storage
