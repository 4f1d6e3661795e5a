#include "net/certificate_check.hpp"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <ctime>
#include <string>
#include <vector>

#include "net/handle.hpp"

namespace net {
namespace {

using CertPtr = Owned<X509, X509_free>;

std::vector<CertPtr> ReadCertificates(std::string_view pem) {
  std::vector<CertPtr> certs;
  const Owned<BIO, BIO_free> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) return certs;
  while (X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) certs.emplace_back(cert);
  ERR_clear_error();
  return certs;
}

util::Result<std::int64_t> Seconds(const ASN1_TIME* time, std::string_view which) {
  std::tm parts{};
  if (time == nullptr || ASN1_TIME_to_tm(time, &parts) != 1) {
    ERR_clear_error();
    return util::Fail("its " + std::string(which) + " date cannot be read");
  }
  return static_cast<std::int64_t>(timegm(&parts));
}

std::string Utc(std::int64_t seconds) {
  const std::time_t time = seconds;
  std::tm parts{};
  gmtime_r(&time, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

}  // namespace

util::Result<CheckedCertificate> CheckCertificate(std::string_view leaf_pem, std::string_view chain_pem,
                                                  std::string_view domain, std::int64_t now) {
  const std::vector<CertPtr> leaf = ReadCertificates(leaf_pem);
  if (leaf.empty()) return util::Fail("it cannot be read");
  X509* cert = leaf.front().get();

  auto not_before = Seconds(X509_get0_notBefore(cert), "start");
  if (!not_before) return std::unexpected(not_before.error());
  auto not_after = Seconds(X509_get0_notAfter(cert), "end");
  if (!not_after) return std::unexpected(not_after.error());
  if (*not_after <= now) return util::Fail("it expired at " + Utc(*not_after));
  if (*not_before > now) return util::Fail("it is not valid before " + Utc(*not_before));

  // DNS names only (no subject common name), the wildcard in the left-most label alone, as
  // browsers match them.
  const int matched =
      X509_check_host(cert, domain.data(), domain.size(),
                      X509_CHECK_FLAG_NEVER_CHECK_SUBJECT | X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS, nullptr);
  ERR_clear_error();
  if (matched != 1) return util::Fail("it does not name " + std::string(domain));

  for (const CertPtr& issuer : ReadCertificates(chain_pem)) {
    if (X509_check_issued(issuer.get(), cert) != X509_V_OK) continue;
    EVP_PKEY* key = X509_get0_pubkey(issuer.get());
    const bool signed_by = key != nullptr && X509_verify(cert, key) == 1;
    ERR_clear_error();
    if (signed_by) return CheckedCertificate{.NotBefore = *not_before, .NotAfter = *not_after};
  }
  ERR_clear_error();
  return util::Fail("the bundle holds no issuer that signed it");
}

}  // namespace net
