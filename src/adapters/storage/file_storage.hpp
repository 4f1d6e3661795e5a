#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "config/config_store.hpp"
#include "core/ports/storage.hpp"
#include "util/err.hpp"

namespace adapters::storage {

// The credential file, kept through the process-wide configuration store so that the file
// also carries the store's other values. One lock around each operation; before every write
// the file is merged back in, so keys another process wrote meanwhile are kept.
class FileStorage : public core::ports::Storage {
 public:
  FileStorage(std::string file_path, config::ConfigStore& store) : filePath(std::move(file_path)), store_(store) {}

  util::Status Close() override;
  util::Status Destroy() override;
  util::Result<std::string> GetControlPanelCredentials() override;
  util::Result<std::string> GetVendorCredentials() override;
  util::Result<std::string> GetVendorUrl() override;
  util::Status Open() override;
  util::Status StorePanelCredentials(const std::string& credentials) override;
  util::Status StoreVendorCredentials(const std::string& credentials) override;
  util::Status StoreVendorUrl(const std::string& url) override;

  const std::string& FilePath() const { return filePath; }
  // The file beside the credential file that a certificate run holds locked, so that runs
  // over the same credentials never overlap.
  std::string RunLockPath() const { return filePath + ".lock"; }

 private:
  util::Result<std::string> Get(const char* key, const char* not_found);
  util::Status Store(const char* key, const std::string& value);
  util::Status safeWriteConfig();

  std::mutex mu;
  const std::string filePath;
  config::ConfigStore& store_;
};

// What an existing credential file of 0 bytes (a create cut short by a full disk, say) is.
enum class EmptyFile {
  // Not valid JSON: reading it fails.
  Refuses,
  // No credentials yet, as a fresh account's file: registration writes its own over it.
  StartsAfresh,
};

// Resolves the path, creates the directory (0755) and an empty object file (0600) when
// missing, removes what killed writes left beside the file, and reads it into the store.
util::Result<std::shared_ptr<FileStorage>> NewFileStorage(const std::string& filePath,
                                                          config::ConfigStore& store = config::GlobalStore(),
                                                          EmptyFile empty = EmptyFile::Refuses);

}  // namespace adapters::storage
