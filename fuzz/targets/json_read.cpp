// The one-pass reader against the JSON library's own parser: both accept the same texts (within
// the nesting limit) and build the same documents, member order included.
#include <nlohmann/json.hpp>

#include "input.hpp"
#include "util/json.hpp"
#include "util/json_reader.hpp"

namespace {

template <class J>
void Compare(std::string_view text) {
  // The library reads no further than a NUL byte.
  const bool shallow = util::json::NestingDepth(text.substr(0, text.find('\0'))) <= util::json::kMaxDepth;
  const bool library_accepts = shallow && J::accept(text);
  auto read = util::json::ReadText<J>(text);
  fuzz::Require(read.has_value() == library_accepts, "the reader and the library disagree on acceptance");
  if (!library_accepts) return;
  const J expected = J::parse(text);
  fuzz::Require(read->dump() == expected.dump(), "the reader built another document");
  fuzz::Require(read->type() == expected.type(), "the reader built another type");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::Text(data, size);
  Compare<util::json::Json>(text);
  Compare<util::json::OrderedJson>(text);
  return 0;
}
