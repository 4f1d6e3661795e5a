/*
 * Picks the CA file and directory for verifying servers, each from its environment variable or
 * else from a fixed list of candidates, where the first match wins.
 */
#include "net/curl_trust.hpp"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace net {
namespace {

// Debian and Ubuntu; the Red Hat family (two names of one bundle); others with the plain name.
constexpr std::array kBundleFiles = {
    "/etc/ssl/certs/ca-certificates.crt",
    "/etc/pki/tls/certs/ca-bundle.crt",
    "/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem",
    "/etc/ssl/cert.pem",
};
constexpr std::array kCertificateDirs = {"/etc/ssl/certs", "/etc/pki/tls/certs"};

// An unset variable and an empty one both give "", so either leads to the default.
std::string FromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

template <std::size_t N>
std::string FirstExisting(const std::string& root, const std::array<const char*, N>& candidates,
                          std::filesystem::file_type type) {
  for (const char* candidate : candidates) {
    std::error_code ec;
    // status follows symbolic links, so a linked bundle counts. With `ec` a missing path does not
    // throw; it merely fails to match.
    if (std::filesystem::status(root + candidate, ec).type() == type) return root + candidate;
  }
  return "";
}

}  // namespace

TrustRoots FindTrustRoots(const std::string& root) {
  TrustRoots roots{FromEnvironment("SSL_CERT_FILE"), FromEnvironment("SSL_CERT_DIR")};
  // `root` goes before the defaults only; a path from the environment is taken unchanged and not
  // looked up.
  if (roots.File.empty()) roots.File = FirstExisting(root, kBundleFiles, std::filesystem::file_type::regular);
  if (roots.Dir.empty()) roots.Dir = FirstExisting(root, kCertificateDirs, std::filesystem::file_type::directory);
  return roots;
}

}  // namespace net
