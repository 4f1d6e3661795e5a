// The masking that every reply body passes before it reaches the debug log.
#include "adapters/connector/mask.hpp"
#include "input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)adapters::connector::MaskSecrets(fuzz::Text(data, size));
  return 0;
}
