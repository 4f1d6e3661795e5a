#include "support/trusted_roots.hpp"

namespace testing_support {

TrustedRoots::TrustedRoots(const std::string& pem)
    : file_("SSL_CERT_FILE", dir_ / "roots.pem"), no_dir_("SSL_CERT_DIR", dir_.path()) {
  WriteFile(dir_ / "roots.pem", pem);
}

}  // namespace testing_support
