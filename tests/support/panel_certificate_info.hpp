#pragma once

#include <gtest/gtest.h>

#include "adapters/control_panel/cpanel/uapi/records/keys_and_certificates.hpp"
#include "core/models/ssl_info.hpp"

namespace testing_support {

// What the panel makes of a per-domain answer: the oracle the listing's answers are held to.
inline core::models::ControlPanelSSLInfo MappedCertificate(
    const adapters::control_panel::cpanel::uapi::records::Certificate& cert) {
  return {.Id = cert.Id,
          .Subject = cert.SubjectText,
          .Issuer = cert.IssuerText,
          .NotBefore = cert.GetNotBeforeTime(),
          .Expires = cert.GetNotAfterTime(),
          .ModulusSha1 = cert.GetModulusSha1()};
}

inline void ExpectSameInfo(const core::models::ControlPanelSSLInfo& got,
                           const core::models::ControlPanelSSLInfo& want) {
  EXPECT_EQ(got.Id, want.Id);
  EXPECT_EQ(got.Subject, want.Subject);
  EXPECT_EQ(got.Issuer, want.Issuer);
  EXPECT_EQ(got.NotBefore, want.NotBefore);
  EXPECT_EQ(got.Expires, want.Expires);
  EXPECT_EQ(got.SerialNumber, want.SerialNumber);
  EXPECT_EQ(got.ModulusSha1, want.ModulusSha1);
}

}  // namespace testing_support
