// The one-pass reader against the JSON library's own parser: both accept the same texts (within
// the nesting limit) and build the same documents, member order included. The reader's partial
// forms agree with its whole one: a payload left unbuilt, a list handed over element by element,
// an object read as a stream in pieces of any size.
#include <nlohmann/json.hpp>

#include "input.hpp"
#include "util/json.hpp"
#include "util/json_reader.hpp"
#include "util/json_stream.hpp"
#include "util/text.hpp"

namespace {

using util::json::Json;

template <class J>
void CompareWithLibrary(std::string_view text) {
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

void ComparePartialReads(std::string_view text) {
  auto whole = util::json::ReadText<Json>(text);

  Json taken = Json::array();
  auto elements = util::json::ReadElements(text, [&](Json&& element) { taken.push_back(std::move(element)); });
  fuzz::Require(elements.has_value() == whole.has_value(), "reading by elements changed acceptance");
  if (elements) {
    fuzz::Require(elements->IsArray == whole->is_array(), "reading by elements mistook the kind of value");
    fuzz::Require((elements->IsArray ? taken : elements->Whole).dump() == whole->dump(),
                  "reading by elements built another document");
  }

  constexpr std::string_view kPath[] = {"data"};
  auto without = util::json::ReadTextWithout(text, kPath);
  fuzz::Require(without.has_value() == whole.has_value(), "leaving a member unbuilt changed acceptance");
  if (!whole) return;
  if (whole->is_object()) {
    for (auto& [name, value] : whole->items()) {
      if (util::EqualsIgnoreCase(name, "data")) value = nullptr;
    }
  }
  fuzz::Require(without->dump() == whole->dump(), "leaving a member unbuilt changed the rest");
}

// The members the stream keeps, with each streamed list put back from its elements, against the
// same members of the whole document.
void CompareStream(std::string_view text) {
  auto whole = util::json::ReadText<Json>(text);
  Json lists = Json::object();
  util::json::ObjectStream stream("data", {"status"}, std::size_t{1} << 20,
                                  {.ListBegins =
                                       [&](const std::string& member) {
                                         lists[member] = Json::array();
                                         return util::Status{};
                                       },
                                   .Element =
                                       [&](const std::string& member, Json&& element) {
                                         lists[member].push_back(std::move(element));
                                         return util::Status{};
                                       }});
  const std::size_t piece = 1 + text.size() % 7;
  util::Status fed;
  for (std::size_t at = 0; fed && at < text.size(); at += piece) fed = stream.Feed(text.substr(at, piece));
  auto streamed = fed ? stream.Finish() : util::Result<Json>(std::unexpected(fed.error()));
  fuzz::Require(streamed.has_value() == whole.has_value(), "reading as a stream changed acceptance");
  if (!whole) return;
  if (whole->is_object()) {
    for (auto it = whole->begin(); it != whole->end();) {
      const bool kept = util::EqualsIgnoreCase(it.key(), "data") || util::EqualsIgnoreCase(it.key(), "status");
      it = kept ? std::next(it) : whole->erase(it);
    }
    for (auto& [member, elements] : lists.items()) {
      if (streamed->contains(member) && (*streamed)[member].is_array()) (*streamed)[member] = elements;
    }
  }
  fuzz::Require(streamed->dump() == whole->dump(), "reading as a stream built another document");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::Text(data, size);
  CompareWithLibrary<Json>(text);
  CompareWithLibrary<util::json::OrderedJson>(text);
  ComparePartialReads(text);
  CompareStream(text);
  return 0;
}
