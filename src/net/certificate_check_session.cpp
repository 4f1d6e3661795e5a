/*
 * Runs the certificate check against the trust roots held by the current HTTP session's caches.
 * Without a root store it fails with the caches' own reason, before the certificate is looked at.
 */
#include "net/certificate_check.hpp"
#include "net/certificate_check_against.hpp"
#include "net/http_session.hpp"
#include "net/session_caches.hpp"

namespace net {

util::Result<CheckedCertificate> CheckCertificate(std::string_view leaf_pem, std::string_view chain_pem,
                                                  std::string_view domain, std::int64_t now) {
  const auto session = HttpSession::Current();
  SessionCaches& caches = session->Caches();
  X509_STORE* roots = caches.Roots();
  if (roots == nullptr) return util::Fail("the trust roots cannot be read: " + caches.TrustFailure());
  return CheckCertificateAgainst(roots, leaf_pem, chain_pem, domain, now);
}

}  // namespace net
