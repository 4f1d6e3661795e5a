// RFC 3339 times as provider answers carry them; what is accepted must print and read back
// to the same instant and offset.
#include "input.hpp"
#include "util/instant.hpp"

namespace {

void RequireReadsBack(const std::string& printed, const util::Instant& instant, bool exact) {
  const auto again = util::Instant::Parse(printed);
  fuzz::Require(again.has_value(), "printed time does not parse");
  fuzz::Require(again->OffsetSeconds() == instant.OffsetSeconds(), "printed time lost its offset");
  fuzz::Require(again->UnixSeconds() == instant.UnixSeconds(), "printed time moved");
  fuzz::Require(!exact || *again == instant, "printed time lost its fraction");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parsed = util::Instant::Parse(fuzz::Text(data, size));
  if (!parsed) return 0;
  RequireReadsBack(parsed->Format(), *parsed, true);
  RequireReadsBack(parsed->FormatSeconds(), *parsed, false);
  return 0;
}
