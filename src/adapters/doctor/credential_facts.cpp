#include "adapters/doctor/credential_facts.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "adapters/storage/file_storage.hpp"
#include "util/scope_exit.hpp"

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
  // The storage would create a missing file; it is only reached once the file is known to be there.
  auto store = storage::NewFileStorage(path);
  if (!store) {
    facts.ReadError = store.error().text();
    return facts;
  }
  if (auto opened = (*store)->Open(); !opened) {
    facts.ReadError = opened.error().text();
    return facts;
  }
  util::ScopeExit close([&store] { (void)(*store)->Close(); });
  facts.VendorUrl = (*store)->GetVendorUrl().value_or("");
  facts.VendorToken = (*store)->GetVendorCredentials().value_or("");
  if (auto panel = (*store)->GetControlPanelCredentials()) facts.PanelCredential = std::move(*panel);
  return facts;
}

}  // namespace adapters::doctor
