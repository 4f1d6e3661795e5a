#pragma once

#include <string>
#include <string_view>

#include "util/err.hpp"

namespace net {

// A certificate bundle taken apart, each part in standard PEM form (64-column body).
struct PemParts {
  std::string outKey{};
  // The first certificate of the bundle.
  std::string outCert{};
  // Every later certificate, in bundle order.
  std::string outChain{};
};

// Splits a bundle whose line breaks may arrive escaped ("\n", "\r\n" as two or four
// characters). Every block that is not a certificate counts as the key; the last one wins.
// A bundle without a certificate fails.
util::Result<PemParts> ParsePem(std::string_view data);

}  // namespace net
