// The masking that every reply body passes before it reaches the debug log.
#include "input.hpp"
#include "util/mask.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)util::MaskSecrets(fuzz::Text(data, size));
  return 0;
}
