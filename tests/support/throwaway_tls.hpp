#pragma once

#include <openssl/types.h>

#include <string>

namespace testing_support {

// PEM files of a fresh certificate authority and of a server certificate it signed for
// 127.0.0.1 and localhost, valid from an hour ago for a day.
struct ThrowawayTls {
  std::string CaFile{};
  std::string CertFile{};
  std::string KeyFile{};
};

// Writes the files into `dir`, their names starting with `prefix`.
ThrowawayTls MakeThrowawayTls(const std::string& dir, const std::string& prefix);

// The certificate as DER bytes.
std::string Der(X509* cert);

}  // namespace testing_support
