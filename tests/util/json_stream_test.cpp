/*
 * Feeds JSON text to ObjectStream in pieces and compares the outcome with ReadText, which reads
 * the same text whole. The stream hands over list elements through callbacks as they arrive and
 * returns the rest from Finish, so the helpers first put the lists back and cut the whole reading
 * down to the same members. Further tests cover the size bound, the offsets in errors, and how a
 * refusal, its own or a callback's, ends the reading.
 */
#include "util/json_stream.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "util/json_reader.hpp"
#include "util/text.hpp"

namespace util::json {
namespace {

// Brackets nested to the given depth with nothing inside: a depth of 2 gives "[[]]".
std::string Nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

struct Streamed {
  Result<Json> Answer;
  // The elements of each list member as written, the last repetition only.
  std::map<std::string, Json> Lists;
};

// Runs one text through a fresh stream in pieces of the given size, which must not be zero or the
// loop would never advance. Feeding stops at the first refusal, and that error then becomes the
// answer.
Streamed Stream(std::string_view text, std::size_t chunk, std::size_t max_value = 1 << 20) {
  Streamed out{Json(), {}};
  ObjectStream stream("items", {"total"}, max_value,
                      {.ListBegins =
                           [&](const std::string& member) {
                             // Starting from an empty array drops the elements of an earlier
                             // member of the same name, so that a later duplicate wins as it does
                             // in ReadText.
                             out.Lists[member] = Json::array();
                             return Status{};
                           },
                       .Element =
                           [&](const std::string& member, Json&& element) {
                             out.Lists[member].push_back(std::move(element));
                             return Status{};
                           }});
  Status fed;
  for (std::size_t at = 0; fed && at < text.size(); at += chunk) fed = stream.Feed(text.substr(at, chunk));
  // Finish is called only when every piece was taken; it is what refuses a text that ends too
  // early.
  out.Answer = fed ? stream.Finish() : std::unexpected(fed.error());
  return out;
}

// What the stream must give for a text the whole-text reader reads: the object reduced to its
// kept and list members, each list put back from its elements.
Json Reassembled(const Streamed& streamed) {
  // Callers must have checked that the answer holds a value.
  Json answer = *streamed.Answer;
  for (const auto& [member, elements] : streamed.Lists) {
    // Elements go back only where the answer still has an array. For {"items":[1],"items":7} the
    // callbacks saw a 1, but the later 7 stands and the collected list is left out.
    if (answer.contains(member) && answer[member].is_array()) answer[member] = elements;
  }
  return answer;
}

// Cuts a whole reading down to what the stream keeps: "items" and "total" in any case, with the
// names spelled as in the text. A value that is no object is returned as it is.
Json Reduced(Json whole) {
  if (!whole.is_object()) return whole;
  Json kept = Json::object();
  for (auto& [name, value] : whole.items()) {
    if (EqualsIgnoreCase(name, "items") || EqualsIgnoreCase(name, "total")) kept[name] = std::move(value);
  }
  return kept;
}

// Both readers must agree on whether a text is valid and, if it is, on the resulting value. The
// error texts are not compared.
TEST(JsonStream, AcceptsAndBuildsWhatTheWholeTextReaderDoesInAnyChunking) {
  const std::vector<std::string> texts = {
      // the answer as it comes, with lists repeated, cased differently, empty, null or no list
      R"({"items":[{"domains":["a.example"]},null,{"id":"x"}],"total":3})",
      " \t\r\n{ \"items\" : [ 1 , [2, {\"]\":\"[\"}] , \"x\\\"]\" ] , \"total\" : 2 } \n",
      R"({"items":[1],"Items":[2],"items":[3,4],"ITEMS":null})",
      R"({"items":[],"total":0,"other":{"items":[5]}})",
      R"({"items":5})",
      R"({"items":"[1]"})",
      R"({"items":[1],"items":7})",
      R"({"total":1})",
      "{}",
      R"({"\u0069tems":[1],"a\"b":{"c":[1,{"d":"}"}]}})",
      // a value other than an object is read whole
      "null",
      "[1,2]",
      "\"text\"",
      "12",
      "true",
      " null ",
      "\xEF\xBB\xBF{\"items\":[1]}",
      std::string("{\"items\":[1]} \0x", 16),
      std::string("null\0", 5),
      // refusals, at every level
      "",
      "   ",
      "{",
      "{\"items\"",
      "{\"items\":",
      "{\"items\":[",
      "{\"items\":[1",
      "{\"items\":[1,",
      "{\"items\":[1,]}",
      "{\"items\":[,1]}",
      "{\"items\":[1 2]}",
      "{\"items\":[1]",
      "{\"items\" [1]}",
      "{items:[1]}",
      "{\"a\":1,}",
      "{\"a\":1 \"b\":2}",
      "{\"a\":1}x",
      "{\"a\":1}{}",
      "{\"items\":[tru]}",
      "{\"items\":[1.]}",
      "{\"a\":\"\\x\"}",
      "{\"items\":[\"\xC0\xAF\"]}",
      "{\"a\xFF\":1}",
      "{\"items\":[\"\\ud800\"]}",
      "\xEF\xBB{}",
      " \xEF\xBB\xBF{}",
      std::string("{\"a\":1\0}", 8),
      std::string("{\"items\":[\0]}", 13),
      "nul",
      "{\"items\":[1]}}",
      // nesting at and beyond the limit counts the levels around each value
      "{\"items\":[" + Nested(62) + "]}",
      "{\"items\":[" + Nested(63) + "]}",
      "{\"total\":" + Nested(63) + "}",
      "{\"total\":" + Nested(64) + "}",
      Nested(64),
      Nested(65),
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    auto whole = ReadText<Json>(text);
    // Pieces of one byte split every name, escape and UTF-8 sequence, pieces of three split them
    // at shifting places, and the last size passes the text in one go. Adding 1 keeps that size
    // above zero for the empty text.
    for (std::size_t chunk : {std::size_t{1}, std::size_t{3}, text.size() + 1}) {
      SCOPED_TRACE(chunk);
      const Streamed streamed = Stream(text, chunk);
      ASSERT_EQ(streamed.Answer.has_value(), whole.has_value()) << (whole ? streamed.Answer.error().text() : "");
      if (whole) {
        EXPECT_EQ(Reassembled(streamed).dump(), Reduced(*whole).dump());
      }
    }
  }
}

TEST(JsonStream, RefusesAValueLongerThanTheBoundWhereItStarts) {
  // The second element is 108 bytes long: 6 before the x's, 100 of them and 2 after. It passes a
  // bound of 120 and fails one of 60. The first takes up offsets 10 to 22 and the comma 23, so the
  // long one starts at 24.
  const std::string text = R"({"items":[{"a":"short"},{"a":")" + std::string(100, 'x') + R"("}]})";
  EXPECT_TRUE(Stream(text, 7, 120).Answer);
  auto refused = Stream(text, 7, 60).Answer;
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "json: a value longer than 60 bytes at offset 24");
  // A member's name is a value too.
  EXPECT_FALSE(Stream("{\"" + std::string(100, 'n') + "\":1}", 5, 60).Answer);
}

TEST(JsonStream, NamesTheOffsetInTheWholeTextAndStopsAtTheFirstRefusal) {
  ObjectStream stream("items", {}, 1 << 10,
                      {.ListBegins = [](const std::string&) { return Status{}; },
                       .Element = [](const std::string&, Json&&) { return Status{}; }});
  // This piece is 14 bytes long, so in the next one the 3 is at offset 14 and the x at 15. The
  // offset has to count earlier pieces too.
  ASSERT_TRUE(stream.Feed(R"({"items":[1,2,)"));
  auto refused = stream.Feed(R"(3x])");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "json: unexpected text after the value at offset 15");
  // Once refused, the stream repeats its first error, even for a piece that would have closed the
  // text properly.
  EXPECT_EQ(stream.Feed("]}").error().text(), refused.error().text());
  EXPECT_FALSE(stream.Finish());
}

TEST(JsonStream, AnElementHandlerRefusalEndsTheText) {
  int seen = 0;
  // The handler refuses the second element. Its own message must come back unchanged, and the
  // third element must not be handed over although it is in the same piece.
  ObjectStream stream("items", {}, 1 << 10,
                      {.ListBegins = [](const std::string&) { return Status{}; },
                       .Element = [&](const std::string&, Json&&) { return ++seen == 2 ? Fail("enough") : Status{}; }});
  auto fed = stream.Feed(R"({"items":[1,2,3]})");
  ASSERT_FALSE(fed);
  EXPECT_EQ(fed.error().text(), "enough");
  EXPECT_EQ(seen, 2);
}

}  // namespace
}  // namespace util::json
