/*
 * Judges a PEM certificate with OpenSSL. CheckCertificateAgainst tests the dates, then the name,
 * then the chain, and the first failure ends it with its own message. The caller's `now` serves
 * both the leaf's dates and the chain, so the system clock plays no part. OpenSSL queues errors
 * per thread, so the helpers clear the queue after calls that may fail, or a later caller could
 * take an old error for its own.
 */
#include "net/certificate_check_against.hpp"

#include <fmt/format.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <ctime>
#include <string>
#include <vector>

#include "net/handle.hpp"
#include "util/limits.hpp"

namespace net {
namespace {

using CertPtr = Owned<X509, X509_free>;

// Reads certificates until a read fails, so those before a damaged block are kept and those after
// it are not reached. Text without a certificate gives an empty list.
std::vector<CertPtr> ReadCertificates(std::string_view pem) {
  std::vector<CertPtr> certs;
  const Owned<BIO, BIO_free> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) return certs;
  while (X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) certs.emplace_back(cert);
  // The loop ends with a failed read even at the normal end of the text, and that leaves an error
  // in the queue.
  ERR_clear_error();
  return certs;
}

util::Result<std::int64_t> Seconds(const ASN1_TIME* time, std::string_view which) {
  std::tm parts{};
  // ASN1_TIME_to_tm takes a null time to mean the current time, so null has to be refused before
  // the call.
  if (time == nullptr || ASN1_TIME_to_tm(time, &parts) != 1) {
    ERR_clear_error();
    return util::Fail("its " + std::string(which) + " date cannot be read");
  }
  // The parts are in UTC; mktime would read them as local time and shift the result by the zone's
  // offset.
  return static_cast<std::int64_t>(timegm(&parts));
}

std::string Pem(X509* cert) {
  const Owned<BIO, BIO_free> bio(BIO_new(BIO_s_mem()));
  if (!bio || PEM_write_bio_X509(bio.get(), cert) != 1) return {};
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  // `data` points into the BIO's own buffer, so the text is copied out before the BIO is freed.
  return std::string(data, static_cast<std::size_t>(size));
}

// Frees the stack but not the certificates in it, which still belong to the `bundle` vector.
void FreeStack(STACK_OF(X509) * certs) { sk_X509_free(certs); }

// The library's own chain building and policy, against `roots`, with the bundle as the
// untrusted certificates it may take intermediates from.
util::Result<std::string> ChainToRoot(X509_STORE* roots, X509* cert, const std::vector<CertPtr>& bundle,
                                      std::int64_t now) {
  const Owned<STACK_OF(X509), FreeStack> untrusted(sk_X509_new_null());
  // Declared after `untrusted`, so it is freed first and never outlives the stack it refers to.
  const Owned<X509_STORE_CTX, X509_STORE_CTX_free> ctx(X509_STORE_CTX_new());
  if (!untrusted || !ctx) return util::Fail("its chain cannot be built: out of memory");
  for (const CertPtr& other : bundle) sk_X509_push(untrusted.get(), other.get());
  if (X509_STORE_CTX_init(ctx.get(), roots, cert, untrusted.get()) != 1) {
    ERR_clear_error();
    return util::Fail("its chain cannot be built");
  }
  // With a limit of 4, for example, the depth set below is 3: the leaf and three intermediates
  // make four, and the root is not counted.
  X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx.get());
  X509_VERIFY_PARAM_set_time(param, static_cast<time_t>(now));
  // The depth counts the certificates between the leaf and the root.
  X509_VERIFY_PARAM_set_depth(param, static_cast<int>(util::limits::kChainCertificates) - 1);
  const bool verified = X509_verify_cert(ctx.get()) == 1;
  const int error = X509_STORE_CTX_get_error(ctx.get());
  ERR_clear_error();
  if (!verified) {
    switch (error) {
      case X509_V_ERR_CERT_CHAIN_TOO_LONG:
        // `bundle` does not hold the leaf, hence the + 1: two intermediates are reported as 3.
        return util::Fail(
            fmt::format("its chain to a trusted root is longer than {} certificates (the bundle holds {})",
                        util::limits::kChainCertificates, bundle.size() + 1));
      // In these four cases the issuer is missing, or the path ends at a self-signed certificate
      // that is not among the roots.
      case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
      case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
      case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
      case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        return util::Fail(
            fmt::format("no chain through the bundle ({} certificates) ends at a trusted root", bundle.size() + 1));
      default: return util::Fail(std::string("its chain is refused: ") + X509_verify_cert_error_string(error));
    }
  }
  STACK_OF(X509)* path = X509_STORE_CTX_get0_chain(ctx.get());
  std::string chain;
  // The verified path runs from the leaf at 0 to the root at the end, and both are skipped: of
  // four certificates, 1 and 2 are written. A leaf issued directly by a root gives an empty chain.
  for (int i = 1; i + 1 < sk_X509_num(path); ++i) chain += Pem(sk_X509_value(path, i));
  return chain;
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

util::Result<CheckedCertificate> CheckCertificateAgainst(X509_STORE* roots, std::string_view leaf_pem,
                                                         std::string_view chain_pem, std::string_view domain,
                                                         std::int64_t now) {
  const std::vector<CertPtr> leaf = ReadCertificates(leaf_pem);
  if (leaf.empty()) return util::Fail("it cannot be read");
  // Borrowed from `leaf`, which has to live as long as `cert` is used. Further certificates in
  // `leaf_pem` are ignored.
  X509* cert = leaf.front().get();

  auto not_before = Seconds(X509_get0_notBefore(cert), "start");
  if (!not_before) return std::unexpected(not_before.error());
  auto not_after = Seconds(X509_get0_notAfter(cert), "end");
  if (!not_after) return std::unexpected(not_after.error());
  // The start is inclusive and the end exclusive: `now` equal to the start passes, `now` equal to
  // the end counts as expired.
  if (*not_after <= now) return util::Fail("it expired at " + Utc(*not_after));
  if (*not_before > now) return util::Fail("it is not valid before " + Utc(*not_before));

  // DNS names only (no subject common name), the wildcard in the left-most label alone, as
  // browsers match them.
  const int matched =
      X509_check_host(cert, domain.data(), domain.size(),
                      X509_CHECK_FLAG_NEVER_CHECK_SUBJECT | X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS, nullptr);
  ERR_clear_error();
  // X509_check_host returns 0 for no match and a negative number for an error or a malformed name;
  // both are refused here.
  if (matched != 1) return util::Fail("it does not name " + std::string(domain));

  auto chain = ChainToRoot(roots, cert, ReadCertificates(chain_pem), now);
  if (!chain) return std::unexpected(chain.error());
  return CheckedCertificate{.NotBefore = *not_before, .NotAfter = *not_after, .Chain = std::move(*chain)};
}

}  // namespace net
