#include "util/json_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace util::json {
namespace {

// The JSON library's own parser is the reference: the reader must accept what it accepts and
// build the same document, value types and member order included.
template <class J>
void ExpectSameAsLibrary(const std::string& text) {
  SCOPED_TRACE(text);
  // The library reads no further than a NUL byte.
  const std::string_view read_by_library = std::string_view(text).substr(0, text.find('\0'));
  const bool library_accepts = NestingDepth(read_by_library) <= kMaxDepth && J::accept(text);
  auto read = ReadText<J>(text);
  ASSERT_EQ(read.has_value(), library_accepts) << (read ? "" : read.error().text());
  if (!library_accepts) return;
  const J expected = J::parse(text);
  EXPECT_EQ(read->dump(), expected.dump());
  EXPECT_EQ(read->type(), expected.type());
}

std::string Nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonReader, BuildsWhatTheLibraryBuilds) {
  const std::vector<std::string> texts = {
      // structure and white space
      "{}", "[]", " \t\r\n{ \"a\" : [ 1 , 2 ] } \n", "{\"a\":1,}", "[1,]", "[,1]", "{\"a\" 1}", "{1:2}", "[1 2]", "",
      "   ", "{", "[", "]", "{\"a\":1}x", "{\"a\":1}{}", std::string("[1] \0x", 6), std::string("[1\0]", 4),
      std::string("\0", 1), std::string("1\0", 2) + Nested(kMaxDepth + 1), "\xEF\xBB\xBF{\"a\":1}", "\xEF\xBB{}", " \xEF\xBB\xBF{}",
      // literals
      "true", "false", "null", "tru", "nul", "truex", "True", "[true,false,null]",
      // numbers: exact integers, unsigned when not negative, doubles beyond, refusals
      "0", "-0", "-0.0", "01", "-", "1.", ".5", "1e", "1e+", "+1", "1.5e3", "1E-3", "0.1", "1e-400", "1e308", "1e309",
      "-1e309", "9223372036854775807", "9223372036854775808", "-9223372036854775808", "-9223372036854775809",
      "18446744073709551615", "18446744073709551616", "123456789012345678901234567890", "[-1,2,-3.25]",
      // strings: escapes, surrogates, control characters, UTF-8
      R"("a\"b\\c\/d\be\ff\ng\rh\ti")", R"("\u0041\u00e9\u20ac")", R"("\ud83d\ude00")", R"("\ud800")",
      R"("\udc00")", R"("\ud800\u0041")", R"("\ud800x")", R"("\u12")", R"("\u12g4")", R"("\x")", "\"a\x01\"",
      std::string("\"a\0b\"", 5), "\"unterminated", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"", "\"\xC0\xAF\"",
      "\"\xED\xA0\x80\"", "\"\xF4\x90\x80\x80\"", "\"\xE2\x82\"", "\"\x80\"", "\"\xFF\"", R"("\u0000")",
      // members: a later duplicate wins, in the earlier one's place when order is kept
      R"({"b":1,"a":2,"b":3})", R"({"A":1,"a":2})", R"({"":{"":[]}})",
      // nesting at and beyond the limit
      Nested(kMaxDepth), Nested(kMaxDepth + 1), "[" + Nested(kMaxDepth - 1) + ",{\"a\":" + Nested(kMaxDepth) + "}]",
  };
  for (const std::string& text : texts) {
    ExpectSameAsLibrary<Json>(text);
    ExpectSameAsLibrary<OrderedJson>(text);
  }
}

TEST(JsonReader, LeavesTheNamedPayloadUnbuiltButChecked) {
  constexpr std::string_view kPath[] = {"result", "data"};
  const std::string text = R"({"data":1,"result":{"status":1,"Data":[{"a":"b"}],"x":{"data":2}},"Result":{"data":3}})";
  auto read = ReadTextWithout(text, kPath);
  ASSERT_TRUE(read) << read.error().text();
  // Every "data" under a "result" in any case stands as null; a "data" elsewhere is built.
  EXPECT_EQ(read->dump(), R"({"Result":{"data":null},"data":1,"result":{"Data":null,"status":1,"x":{"data":2}}})");
  // An unbuilt payload is still checked.
  for (const std::string& broken : {std::string(R"({"result":{"data":[1,]}})"), std::string(R"({"result":{"data":"\ud800"}})"),
                                    std::string(R"({"result":{"data":1e999}})"),
                                    R"({"result":{"data":)" + Nested(kMaxDepth) + "}}"}) {
    SCOPED_TRACE(broken);
    EXPECT_FALSE(ReadTextWithout(broken, kPath));
  }
}

TEST(JsonReader, HandsOverTheElementsOfAListOneByOne) {
  std::vector<std::string> taken;
  const auto take = [&](Json&& element) { taken.push_back(element.dump()); };
  auto read = ReadElements("\xEF\xBB\xBF[ {\"a\":1}, [2], \"x\" ] ", take);
  ASSERT_TRUE(read) << read.error().text();
  EXPECT_TRUE(read->IsArray);
  EXPECT_EQ(taken, (std::vector<std::string>{R"({"a":1})", "[2]", R"("x")"}));

  taken.clear();
  read = ReadElements(R"({"a":[1]})", take);
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->IsArray);
  EXPECT_EQ(read->Whole.dump(), R"({"a":[1]})");
  EXPECT_TRUE(taken.empty());

  // What was read before a fault has been taken; the text is refused all the same.
  taken.clear();
  EXPECT_FALSE(ReadElements("[1,2,}", take));
  EXPECT_EQ(taken, (std::vector<std::string>{"1", "2"}));
  EXPECT_FALSE(ReadElements("[1] x", take));
  EXPECT_FALSE(ReadElements("[" + Nested(kMaxDepth) + "]", take));
}

TEST(JsonReader, ErrorsNameTheOffsetAndNeverQuoteTheText) {
  auto read = ReadText<Json>(R"({"token":"s3cret" x})");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().text(), "json: expected ',' or '}' in an object at offset 18");
  EXPECT_EQ(ReadText<Json>(Nested(kMaxDepth + 1)).error().text(), "json: nested deeper than 64 levels");
}

}  // namespace
}  // namespace util::json
