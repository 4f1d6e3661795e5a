#include "support/in_memory_authority.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace testing_support {
namespace {

std::string ToPem(X509* cert) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert);
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  std::string pem(data, static_cast<std::size_t>(size));
  BIO_free(bio);
  return pem;
}

X509* NewCertificate(EVP_PKEY* key, const std::string& subject, long from, long until) {
  static long serial = 1;
  X509* cert = X509_new();
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial++);
  X509_gmtime_adj(X509_getm_notBefore(cert), from);
  X509_gmtime_adj(X509_getm_notAfter(cert), until);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(subject.c_str()), -1, -1,
                             0);
  return cert;
}

void AddExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

}  // namespace

InMemoryAuthority::InMemoryAuthority(const std::string& name) : key_(EVP_EC_gen("P-256")) {
  cert_ = NewCertificate(key_, name, -86400, 86400L * 3650);
  X509_set_issuer_name(cert_, X509_get_subject_name(cert_));
  AddExtension(cert_, cert_, NID_basic_constraints, "critical,CA:TRUE");
  X509_sign(cert_, key_, EVP_sha256());
}

InMemoryAuthority::~InMemoryAuthority() {
  X509_free(cert_);
  EVP_PKEY_free(key_);
}

std::string InMemoryAuthority::Pem() const { return ToPem(cert_); }

std::string InMemoryAuthority::Leaf(const std::vector<std::string>& names, long from, long until) const {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = NewCertificate(key, names.empty() ? "leaf" : names.front(), from, until);
  X509_set_issuer_name(cert, X509_get_subject_name(cert_));
  std::string alt;
  for (const std::string& dns : names) alt += (alt.empty() ? "DNS:" : ",DNS:") + dns;
  if (!alt.empty()) AddExtension(cert, cert_, NID_subject_alt_name, alt);
  X509_sign(cert, key_, EVP_sha256());
  std::string pem = ToPem(cert);
  X509_free(cert);
  EVP_PKEY_free(key);
  return pem;
}

}  // namespace testing_support
