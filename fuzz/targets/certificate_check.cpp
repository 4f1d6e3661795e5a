// The judgement of an issued certificate before it is installed. The input is a leaf, a NUL
// byte and a chain, both PEM text. The trust store is empty: no chain ends at a trusted root,
// and everything before that judgement is exercised.
#include <openssl/x509_vfy.h>

#include <ctime>
#include <string>

#include "input.hpp"
#include "net/certificate_check_against.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::Text(data, size);
  const std::size_t split = text.find('\0');
  const std::string_view leaf = text.substr(0, split);
  const std::string_view chain = split == std::string_view::npos ? std::string_view{} : text.substr(split + 1);
  const std::int64_t now = std::time(nullptr);
  static X509_STORE* const kNoRoots = X509_STORE_new();
  const auto checked = net::CheckCertificateAgainst(kNoRoots, leaf, chain, "a.example", now);
  if (checked) fuzz::Require(checked->NotBefore <= now && now < checked->NotAfter, "accepted outside its dates");
  return 0;
}
