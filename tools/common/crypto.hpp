#pragma once

// OpenSSL-backed helpers shared by the stand-ins: keys, signing requests, certificates and the
// key-identity digest. Failures come back as util::Err carrying OpenSSL's own error text.

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "util/base64.hpp"
#include "util/err.hpp"
#include "net/sha1.hpp"

namespace sim {

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
  void operator()(X509* cert) const { X509_free(cert); }
};
struct ReqFree {
  void operator()(X509_REQ* req) const { X509_REQ_free(req); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using CertPtr = std::unique_ptr<X509, CertFree>;
using ReqPtr = std::unique_ptr<X509_REQ, ReqFree>;

util::Result<KeyPtr> GenerateRsaKey(int bits);
// An elliptic-curve key on a named curve: "prime256v1" (P-256) or "secp384r1" (P-384).
util::Result<KeyPtr> GenerateEcKey(std::string_view curve);
util::Result<KeyPtr> ReadKeyPem(std::string_view pem);
std::string KeyPem(EVP_PKEY* key);

util::Result<CertPtr> ReadCertPem(std::string_view pem);
// Every certificate block of a bundle, in order.
util::Result<std::vector<CertPtr>> ReadCertBundle(std::string_view pem);
std::string CertPem(X509* cert);

util::Result<ReqPtr> ReadReqPem(std::string_view pem);
std::string ReqPem(X509_REQ* req);

// The RSA modulus as lower-case hexadecimal digits; fails for any other key.
util::Result<std::string> ModulusHex(EVP_PKEY* key);
int KeyBits(EVP_PKEY* key);
bool IsEcKey(EVP_PKEY* key);
// The curve's short name ("prime256v1", "secp384r1"), empty for a key that is not EC.
std::string EcCurveName(EVP_PKEY* key);
// The EC public point in compressed form (02 or 03, then X) as lower-case hexadecimal, as the
// panel reports it; fails for any other key.
util::Result<std::string> EcPointHex(EVP_PKEY* key);
// "rsaEncryption" or "id-ecPublicKey": the public key algorithm's name as certificates carry it.
std::string KeyAlgorithmName(EVP_PKEY* key);
// The text whose SHA-1 identifies a key pair on both sides (panel and provider): the modulus
// of an RSA key, the compressed point of an EC key, both in lower-case hexadecimal.
util::Result<std::string> KeyIdentityHex(EVP_PKEY* key);

using util::Base64Decode;
using util::Base64Encode;
using net::Sha1Hex;
// MD5 in lower-case hexadecimal: 32 digits, the shape of the panel's cron line keys.
std::string Md5Hex(std::string_view text);
std::string RandomHex(std::size_t bytes);
// 32 characters of upper-case letters and digits, the shape of a panel API token.
std::string RandomToken();
// A random (version 4) UUID in lower-case canonical text.
std::string RandomUuid();

// "CN=...,O=..." in RFC 2253 order, or one attribute of a name.
std::string NameText(X509_NAME* name);
std::string NameEntry(X509_NAME* name, int nid);

struct SubjectFields {
  std::string Country{};
  std::string Locality{};
  std::string Organization{};
  std::string StateOrProvince{};
};

// A request for `domains` (the first is the common name, all are DNS alternative names).
util::Result<ReqPtr> MakeRequest(EVP_PKEY* key, const std::vector<std::string>& domains, const SubjectFields& fields);
// The DNS names a request or certificate asks for: its alternative names, else its common name.
std::vector<std::string> RequestDomains(X509_REQ* req);
std::vector<std::string> CertDomains(X509* cert);

std::int64_t CertNotBefore(X509* cert);
std::int64_t CertNotAfter(X509* cert);
std::string CertSerialHex(X509* cert);

struct CertificateFields {
  std::string CommonName{};
  std::string Organization{};
  std::vector<std::string> DnsNames{};
  std::vector<std::string> IpAddresses{};
  bool IsCa = false;
  std::int64_t NotBefore = 0;  // Unix seconds
  std::int64_t NotAfter = 0;
};

// Signs `subject_key`'s public half with `issuer_key`; a null issuer certificate makes the
// result self-signed.
util::Result<CertPtr> IssueCert(const CertificateFields& fields, EVP_PKEY* subject_key, X509* issuer,
                                EVP_PKEY* issuer_key);

}  // namespace sim
