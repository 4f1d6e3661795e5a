#include "adapters/doctor/credential_facts.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "adapters/storage/file_storage.hpp"

namespace adapters::doctor {

core::ports::CredentialFacts ReadCredentialFacts(const std::string& path) {
  core::ports::CredentialFacts facts{.Path = path};
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    if (errno != ENOENT) {
      facts.Exists = true;
      facts.ReadError = std::strerror(errno);
    }
    return facts;
  }
  facts.Exists = true;
  facts.Mode = info.st_mode & 07777;
  // The storage would create a missing file, so it is reached only once the file is known to
  // be there; its own store keeps the reading apart from the process's. Close is never
  // called: it writes the file back.
  config::ConfigStore store;
  auto storage = storage::NewFileStorage(path, store);
  if (!storage) {
    facts.ReadError = storage.error().text();
    return facts;
  }
  facts.VendorUrl = (*storage)->GetVendorUrl().value_or("");
  facts.VendorToken = (*storage)->GetVendorCredentials().value_or("");
  if (auto panel = (*storage)->GetControlPanelCredentials()) facts.PanelCredential = std::move(*panel);
  return facts;
}

}  // namespace adapters::doctor
