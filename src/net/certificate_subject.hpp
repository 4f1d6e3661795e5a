#pragma once

#include <optional>
#include <span>

namespace net {

// The encoded subject Name of a DER certificate, found by walking the outline of its fields
// (their tags, lengths and order) without decoding any of them; nullopt where the bytes do
// not have a certificate's outline, or use lengths that only BER allows.
std::optional<std::span<const unsigned char>> CertificateSubject(std::span<const unsigned char> der);

}  // namespace net
