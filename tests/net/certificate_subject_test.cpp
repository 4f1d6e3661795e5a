/*
 * Takes a freshly made certificate, cuts and alters its DER bytes, and checks when
 * CertificateSubject still finds the subject in them. The expected bytes come from OpenSSL's own
 * encoding of the subject name.
 */
#include "net/certificate_subject.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/crypto.hpp"
#include "support/temp_dir.hpp"
#include "support/throwaway_tls.hpp"

namespace net {
namespace {

using testing_support::Der;

std::string Der(X509_NAME* name) {
  // A null pointer makes i2d_X509_NAME allocate the buffer itself, so it has to be copied and then
  // released with OPENSSL_free.
  unsigned char* bytes = nullptr;
  const int length = i2d_X509_NAME(name, &bytes);
  std::string der(reinterpret_cast<char*>(bytes), length);
  OPENSSL_free(bytes);
  return der;
}

TEST(CertificateSubject, FindsTheSubjectsBytesOnlyInACertificatesOutline) {
  const testing_support::TempDir dir;
  auto leaf = sim::ReadCertPem(testing_support::ReadFile(testing_support::MakeThrowawayTls(dir.path(), "").CertFile));
  ASSERT_TRUE(leaf) << leaf.error().text();
  const std::string der = Der(leaf->get());
  const std::string subject = Der(X509_get_subject_name(leaf->get()));
  // If subject and issuer were equal, returning the issuer by mistake would go unnoticed.
  ASSERT_NE(subject, Der(X509_get_issuer_name(leaf->get())));
  ASSERT_EQ(der.substr(0, 2), "\x30\x82");  // a long-form length, four bytes of header

  const struct {
    const char* name;
    std::string der;
    std::optional<std::string> want;
  } cases[] = {
      {"a certificate", der, subject},
      {"bytes after it", der + std::string("\x05\x00", 2), subject},
      {"cut short", der.substr(0, der.size() - 1), std::nullopt},
      {"of indefinite length", "\x30\x80" + der.substr(4) + std::string(2, '\0'), std::nullopt},
      {"a name alone", subject, std::nullopt},
      {"nothing", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto found = CertificateSubject({reinterpret_cast<const unsigned char*>(c.der.data()), c.der.size()});
    // Stops here on a mismatch, so `*c.want` below is read only when it holds a value.
    ASSERT_EQ(found.has_value(), c.want.has_value());
    if (found) {
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(found->data()), found->size()), *c.want);
    }
  }
}

}  // namespace
}  // namespace net
