/*
 * Extracts the public key of a PEM certificate as hexadecimal text. CertificatePublicKey asks for
 * an RSA modulus first and, when there is none, leaves the key to CompressedPoint, which fails if
 * there is no EC point either.
 */
#include "net/certificate_public_key.hpp"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "net/handle.hpp"
#include "util/text.hpp"

namespace net {
namespace {

// OPENSSL_free is a macro.
void FreeText(char* text) { OPENSSL_free(text); }

// The point in compressed form: 02 or 03 by the parity of y, then x.
util::Result<std::string> CompressedPoint(EVP_PKEY* key) {
  // Room for an uncompressed point: the form byte and two coordinates of up to 66 bytes, the size
  // for P-521.
  unsigned char point[1 + 2 * 66];
  std::size_t size = 0;
  if (EVP_PKEY_get_octet_string_param(key, OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY, point, sizeof point, &size) != 1 ||
      size == 0) {
    ERR_clear_error();
    return util::Fail("the certificate's key has neither an RSA modulus nor an EC point");
  }
  // A leading 0x04 marks the uncompressed form; a point in another form is written as it stands.
  if (point[0] != 0x04) return util::LowerHex(std::span<const unsigned char>(point, size));
  // One form byte and two equal coordinates always make an odd length.
  if (size % 2 == 0) return util::Fail("the certificate's EC point is malformed");
  const std::size_t coordinate = (size - 1) / 2;
  // Coordinates are big-endian, so the last byte holds the parity of y. A 65-byte P-256 point
  // becomes 33 bytes, or 66 digits.
  point[0] = (point[size - 1] & 1) != 0 ? 0x03 : 0x02;
  return util::LowerHex(std::span<const unsigned char>(point, coordinate + 1));
}

}  // namespace

util::Result<std::string> CertificatePublicKey(std::string_view pem) {
  const Owned<BIO, BIO_free> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) return util::Fail("out of memory");
  const Owned<X509, X509_free> cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
  ERR_clear_error();
  if (!cert) return util::Fail("the certificate cannot be read");
  EVP_PKEY* key = X509_get0_pubkey(cert.get());
  if (key == nullptr) {
    ERR_clear_error();
    return util::Fail("the certificate's key cannot be read");
  }
  BIGNUM* modulus = nullptr;
  if (EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_N, &modulus) != 1) {
    ERR_clear_error();
    return CompressedPoint(key);
  }
  // The lookup allocated this number because `modulus` was null, so it has to be freed here.
  const Owned<BIGNUM, BN_free> owned(modulus);
  const Owned<char, FreeText> hex(BN_bn2hex(modulus));
  if (!hex) return util::Fail("out of memory");
  return util::ToLower(hex.get());
}

}  // namespace net
