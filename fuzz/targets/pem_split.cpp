// The split of an issued bundle into key, certificate and chain before it is installed.
#include "input.hpp"
#include "net/pem.hpp"

using net::ParsePem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = ParsePem(fuzz::Text(data, size));
  if (!parts) return 0;
  // A certificate written out in standard form must read back unchanged.
  const auto again = ParsePem(parts->outCert);
  fuzz::Require(again.has_value() && again->outCert == parts->outCert, "split certificate does not read back");
  return 0;
}
