#include "support/throwaway_tls.hpp"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <ctime>
#include <stdexcept>

#include "common/crypto.hpp"
#include "support/temp_dir.hpp"

namespace testing_support {
namespace {

template <class T>
T Checked(util::Result<T> result) {
  if (!result) throw std::runtime_error("throwaway TLS: " + result.error().text());
  return std::move(*result);
}

// EC keys: quick to make, and a fresh pair per test keeps the tests apart.
sim::KeyPtr NewKey() {
  sim::KeyPtr key(EVP_EC_gen("P-256"));
  if (key == nullptr) throw std::runtime_error("throwaway TLS: key");
  return key;
}

}  // namespace

ThrowawayTls MakeThrowawayTls(const std::string& dir, const std::string& prefix) {
  const std::int64_t now = std::time(nullptr);
  const sim::KeyPtr ca_key = NewKey();
  const sim::CertPtr ca = Checked(sim::IssueCert(
      {.CommonName = "Throwaway Test CA", .IsCa = true, .NotBefore = now - 3600, .NotAfter = now + 86400}, ca_key.get(),
      nullptr, ca_key.get()));
  const sim::KeyPtr key = NewKey();
  const sim::CertPtr cert = Checked(sim::IssueCert({.CommonName = "localhost",
                                                    .DnsNames = {"localhost"},
                                                    .IpAddresses = {"127.0.0.1"},
                                                    .NotBefore = now - 3600,
                                                    .NotAfter = now + 86400},
                                                   key.get(), ca.get(), ca_key.get()));

  ThrowawayTls files{dir + "/" + prefix + "ca.pem", dir + "/" + prefix + "cert.pem", dir + "/" + prefix + "key.pem"};
  WriteFile(files.CaFile, sim::CertPem(ca.get()));
  WriteFile(files.CertFile, sim::CertPem(cert.get()));
  WriteFile(files.KeyFile, sim::KeyPem(key.get()));
  return files;
}

std::string Der(X509* cert) {
  unsigned char* bytes = nullptr;
  const int length = i2d_X509(cert, &bytes);
  if (length <= 0) throw std::runtime_error("throwaway TLS: encoding");
  std::string der(reinterpret_cast<char*>(bytes), length);
  OPENSSL_free(bytes);
  return der;
}

}  // namespace testing_support
