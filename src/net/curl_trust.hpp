#pragma once

#include <string>

namespace net {

// Where servers' certificates are verified from; an empty member means none.
struct TrustRoots {
  std::string File{};
  std::string Dir{};
};

// SSL_CERT_FILE and SSL_CERT_DIR when set, as other native tools honour them; otherwise the
// first CA bundle and the first certificate directory of the distributions' usual layouts that
// exist below `root` ("" for the real system). Each variable replaces only its own default.
TrustRoots FindTrustRoots(const std::string& root = "");

}  // namespace net
