#pragma once

#include <string>

#include "support/https_server.hpp"
#include "support/temp_dir.hpp"

namespace testing_support {

// Makes the certificates of `pem` the whole trust store of what is made while the object lives
// (SSL_CERT_FILE, with SSL_CERT_DIR on an empty folder).
class TrustedRoots {
 public:
  explicit TrustedRoots(const std::string& pem);

 private:
  TempDir dir_;
  ScopedEnv file_;
  ScopedEnv no_dir_;
};

}  // namespace testing_support
