/*
 * Runs CheckCertificate over a table of leaf, bundle and domain, with certificates signed on the
 * spot by two in-memory authorities. The first is installed as a trusted root before any check
 * runs; the second is not, and serves as the stranger. A row with a null error must be accepted
 * with dates around `now`; the others must be refused with the given text at the start of the
 * error.
 */
#include "net/certificate_check.hpp"

#include <gtest/gtest.h>

#include <ctime>

#include "support/in_memory_authority.hpp"
#include "support/trusted_roots.hpp"

namespace net {
namespace {

using testing_support::InMemoryAuthority;

constexpr long kDay = 86400;

// Each condition a certificate must meet before it may replace what a site serves.
TEST(CheckCertificate, AcceptsOnlyACurrentCertificateForTheDomainSignedByItsIssuer) {
  const InMemoryAuthority authority;
  const InMemoryAuthority other("Other Authority");
  // Must outlive the loop below. Only `authority` goes in, so a leaf from `other` is refused even
  // though its bundle carries its own issuer.
  const testing_support::TrustedRoots trust(authority.Pem());
  // One clock reading serves all rows. Leaf dates are offsets in seconds: -2 * kDay to -kDay is
  // -172800 to -86400, over since a day ago. Margins of whole days absorb the time between signing
  // and checking.
  const std::time_t now = std::time(nullptr);
  struct Case {
    const char* name;
    std::string leaf;
    std::string chain;
    std::string domain;
    const char* error;  // null: accepted
  } cases[] = {
      {"valid", authority.Leaf({"a.example", "www.a.example"}, -kDay, 90 * kDay), authority.Pem(), "www.a.example",
       nullptr},
      {"wildcard", authority.Leaf({"*.a.example"}, -kDay, kDay), authority.Pem(), "shop.a.example", nullptr},
      {"issuer among others", authority.Leaf({"a.example"}, -kDay, kDay), other.Pem() + authority.Pem(), "a.example",
       nullptr},
      {"expired", authority.Leaf({"a.example"}, -2 * kDay, -kDay), authority.Pem(), "a.example", "it expired at "},
      {"not yet valid", authority.Leaf({"a.example"}, kDay, 2 * kDay), authority.Pem(), "a.example",
       "it is not valid before "},
      {"other names", authority.Leaf({"b.example"}, -kDay, kDay), authority.Pem(), "a.example",
       "it does not name a.example"},
      {"wildcard two labels deep", authority.Leaf({"*.example"}, -kDay, kDay), authority.Pem(), "a.b.example",
       "it does not name a.b.example"},
      {"partial wildcard", authority.Leaf({"a*.example"}, -kDay, kDay), authority.Pem(), "ab.example",
       "it does not name ab.example"},
      // The trusted root need not be in the bundle.
      {"no issuer in the bundle", authority.Leaf({"a.example"}, -kDay, kDay), "", "a.example", nullptr},
      {"another issuer", other.Leaf({"a.example"}, -kDay, kDay), other.Pem(), "a.example",
       "no chain through the bundle (2 certificates) ends at a trusted root"},
      {"no certificate", "garbage", authority.Pem(), "a.example", "it cannot be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto checked = CheckCertificate(c.leaf, c.chain, c.domain, now);
    if (c.error == nullptr) {
      ASSERT_TRUE(checked) << checked.error().text();
      EXPECT_GT(checked->NotAfter, now);
      EXPECT_LE(checked->NotBefore, now);
    } else {
      ASSERT_FALSE(checked);
      // With position 0, rfind can match only at the start, so this is a prefix test that leaves
      // the date after "it expired at " open.
      EXPECT_EQ(checked.error().text().rfind(c.error, 0), 0u) << checked.error().text();
    }
  }
}

}  // namespace
}  // namespace net
