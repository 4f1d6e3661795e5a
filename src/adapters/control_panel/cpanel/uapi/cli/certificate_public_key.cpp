/*
 * Reads the RSA modulus out of a PEM certificate with OpenSSL and compares moduli as hexadecimal
 * text, so that a value from another source can be matched despite differences in notation.
 */
#include "adapters/control_panel/cpanel/uapi/cli/certificate_modulus.hpp"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>

#include "util/text.hpp"

namespace adapters::control_panel::cpanel::uapi::cli {
namespace {

template <auto Free>
struct Deleter {
  template <class T>
  void operator()(T* p) const {
    Free(p);
  }
};

// OPENSSL_free is a macro.
void FreeText(char* text) { OPENSSL_free(text); }

std::string_view WithoutLeadingZeros(std::string_view hex) {
  const std::size_t first = hex.find_first_not_of('0');
  return first == std::string_view::npos ? std::string_view{} : hex.substr(first);
}

}  // namespace

util::Result<std::string> CertificateModulus(std::string_view pem) {
  std::unique_ptr<BIO, Deleter<BIO_free>> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) return util::Fail("out of memory");
  std::unique_ptr<X509, Deleter<X509_free>> cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
  // Clears the thread's OpenSSL error queue, so a failed parse does not show up as the error of a
  // later, unrelated call.
  ERR_clear_error();
  if (!cert) return util::Fail("the certificate cannot be read");
  // The key still belongs to `cert` and must not be freed here.
  EVP_PKEY* key = X509_get0_pubkey(cert.get());
  BIGNUM* modulus = nullptr;
  // Fails for keys without this parameter, such as elliptic-curve ones. On success OpenSSL
  // allocates the number, which the caller must free.
  if (key == nullptr || EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_N, &modulus) != 1) {
    ERR_clear_error();
    return util::Fail("the certificate's key has no RSA modulus");
  }
  std::unique_ptr<BIGNUM, Deleter<BN_free>> owned(modulus);
  std::unique_ptr<char, Deleter<FreeText>> hex(BN_bn2hex(modulus));
  if (!hex) return util::Fail("out of memory");
  return util::ToLower(hex.get());
}

bool SameModulus(std::string_view a, std::string_view b) {
  const std::string_view left = WithoutLeadingZeros(a);
  // "00AB" and "ab" match, as both reduce to the same digits. "000" reduces to nothing and is
  // rejected even against itself.
  return !left.empty() && util::EqualsIgnoreCase(left, WithoutLeadingZeros(b));
}

}  // namespace adapters::control_panel::cpanel::uapi::cli
