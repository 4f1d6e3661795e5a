/*
 * Checks the helpers that take typed members out of a parsed JSON document, those that return a
 * member's original text, the nesting limit of the parsers, and the HTML-safe writer. The Read
 * functions fill a variable of the caller's and report a wrong type as an error, while a missing
 * or null member counts as success. Member names are looked up exactly first and then without
 * regard to case, in the parsed document and in the raw text alike.
 */
#include "util/json.hpp"

#include <gtest/gtest.h>

namespace util::json {
namespace {

// For valid text only: the result is dereferenced without a check, so a parse failure here would
// be undefined behaviour.
Json Doc(const char* text) { return *Parse(text); }

TEST(JsonRead, MatchesExactNameFirstThenIgnoringCase) {
  std::string out;
  // The exact name wins although the other spelling comes first.
  ASSERT_TRUE(ReadString(Doc(R"({"URL":"upper","url":"exact"})"), "url", out));
  EXPECT_EQ(out, "exact");
  ASSERT_TRUE(ReadString(Doc(R"({"Url":"mixed"})"), "url", out));
  EXPECT_EQ(out, "mixed");
}

TEST(JsonRead, NullAndMissingLeaveTheFieldAlone) {
  std::string text = "kept";
  std::int64_t number = 7;
  // The optional keeps "not given" apart from "given but empty": null leaves it unset, while []
  // sets it to an empty list.
  std::optional<std::vector<std::string>> list;
  const Json doc = Doc(R"({"s":null,"n":null,"l":null})");
  EXPECT_TRUE(ReadString(doc, "s", text));
  EXPECT_TRUE(ReadInt(doc, "n", number));
  EXPECT_TRUE(ReadStringList(doc, "l", list));
  EXPECT_TRUE(ReadString(doc, "absent", text));
  EXPECT_EQ(text, "kept");
  EXPECT_EQ(number, 7);
  EXPECT_FALSE(list.has_value());

  ASSERT_TRUE(ReadStringList(Doc(R"({"l":[]})"), "l", list));
  ASSERT_TRUE(list.has_value());
  EXPECT_TRUE(list->empty());

  // A null inside a list is not dropped but becomes an empty string, so the other elements keep
  // their positions.
  ASSERT_TRUE(ReadStringList(Doc(R"({"l":[null,"a",null]})"), "l", list));
  EXPECT_EQ(list, (std::vector<std::string>{"", "a", ""}));
}

TEST(JsonRead, WrongTypesFailTheDecode) {
  std::string text;
  std::int64_t number = 0;
  Instant instant;
  std::optional<std::vector<std::string>> list;
  EXPECT_FALSE(ReadString(Doc(R"({"v":1})"), "v", text));
  EXPECT_FALSE(ReadString(Doc(R"({"v":["a"]})"), "v", text));
  EXPECT_FALSE(ReadInt(Doc(R"({"v":1.5})"), "v", number));
  EXPECT_FALSE(ReadInt(Doc(R"({"v":"1"})"), "v", number));
  // The largest unsigned 64-bit number does not fit the signed result and must fail rather than
  // wrap to -1.
  EXPECT_FALSE(ReadInt(Doc(R"({"v":18446744073709551615})"), "v", number));
  EXPECT_FALSE(ReadInstant(Doc(R"({"v":"yesterday"})"), "v", instant));
  EXPECT_FALSE(ReadStringList(Doc(R"({"v":"a"})"), "v", list));
  EXPECT_FALSE(ReadStringList(Doc(R"({"v":["a",1]})"), "v", list));

  auto err = ReadString(Doc(R"({"v":1})"), "v", text);
  // The message names the member and the kind of value found, but does not show the value.
  EXPECT_EQ(err.error().text(), "json: member \"v\": expected text, found an integer");
}

// An empty optional means the member is absent; a member that is null comes back as a JSON null.
TEST(JsonRead, RawMembersKeepMissingApartFromNull) {
  const Json doc = Doc(R"({"data":null,"Meta":{"a":1}})");
  EXPECT_FALSE(ReadRaw(doc, "other").has_value());
  ASSERT_TRUE(ReadRaw(doc, "data").has_value());
  EXPECT_TRUE(ReadRaw(doc, "data")->is_null());
  EXPECT_EQ(ReadRaw(doc, "meta")->dump(), R"({"a":1})");
}

// Writing the parsed value out again would lose the spacing and turn 1.50 into 1.5, so the text
// has to be cut from the source.
TEST(JsonRead, RawMemberTextIsTheValueByteForByte) {
  const char* text = R"( { "data" : {"a" : 1.50, "s":"}\"]"} , "Meta":[1, [2]],"n":null, "x":-1e2,
                          "k\u0065y":"escaped" , "DATA":7 } )";
  ASSERT_TRUE(Parse(text));
  EXPECT_EQ(RawMemberText(text, "data"), R"({"a" : 1.50, "s":"}\"]"})");
  EXPECT_EQ(RawMemberText(text, "meta"), "[1, [2]]");
  EXPECT_EQ(RawMemberText(text, "n"), "null");
  EXPECT_EQ(RawMemberText(text, "X"), "-1e2");
  // The name is written with an escape in the text and has to be decoded before it is compared.
  EXPECT_EQ(RawMemberText(text, "key"), R"("escaped")");
  // The match is "DATA", which comes after "data" in the text but before it in byte order, the
  // order in which the parsed object keeps its members.
  EXPECT_EQ(RawMemberText(text, "dAta"), "7");  // no exact match: the first one ignoring case, as FindMember
  EXPECT_EQ(RawMemberText(text, "missing"), std::nullopt);
  EXPECT_EQ(RawMemberText("[1]", "data"), std::nullopt);
  EXPECT_EQ(RawMemberText("{}", "data"), std::nullopt);
  // The parser skips a byte order mark, so the raw view must too, or a panel reply loses its data.
  EXPECT_EQ(RawMemberText("\xEF\xBB\xBF{\"data\": [1]}", "data"), "[1]");
  // A later duplicate wins, as in the parsed value.
  EXPECT_EQ(RawMemberText(R"({"a":1,"a":2})", "a"), "2");
  // The parsed document must give the same answer as the raw text.
  EXPECT_EQ(FindMember(Doc(R"({"a":1,"a":2})"), "a")->dump(), "2");
  // A quote ends a string unless an odd run of backslashes stands before it.
  const char* slashes = R"({"b":"a\\","c":"\\\"}{","d":[1]})";
  ASSERT_TRUE(Parse(slashes));
  const RawMembers members(slashes);
  // Two backslashes are an escaped backslash, so the quote after them ends the string. In "c"
  // three stand before the quote, which is then part of the string along with the braces behind
  // it.
  EXPECT_EQ(members.Find("b"), R"("a\\")");
  EXPECT_EQ(members.Find("c"), R"("\\\"}{")");
  EXPECT_EQ(members.Find("d"), "[1]");
  EXPECT_EQ(RawMembers("[1]").Find("d"), std::nullopt);
}

// The dot is part of the name and not a path, so the nested commonName must not be found.
TEST(JsonRead, DottedNamesAreSingleMembers) {
  std::string out;
  ASSERT_TRUE(
      ReadString(Doc(R"({"subject":{"commonName":"nested"},"Subject.CommonName":"flat"})"), "subject.commonName", out));
  EXPECT_EQ(out, "flat");
}

TEST(JsonRead, OptionalTextAndMaps) {
  std::optional<std::string> text;
  ASSERT_TRUE(ReadOptionalString(Doc(R"({"t":null})"), "t", text));
  EXPECT_FALSE(text.has_value());
  ASSERT_TRUE(ReadOptionalString(Doc(R"({"t":""})"), "t", text));
  EXPECT_EQ(text, "");
  EXPECT_FALSE(ReadOptionalString(Doc(R"({"t":3})"), "t", text));

  std::map<std::string, std::int64_t> ints;
  ASSERT_TRUE(ReadIntMap(Doc(R"({"m":{"a":1,"b":null}})"), "m", ints));
  // A null value in the map keeps its key and counts as 0.
  EXPECT_EQ(ints, (std::map<std::string, std::int64_t>{{"a", 1}, {"b", 0}}));
  EXPECT_FALSE(ReadIntMap(Doc(R"({"m":{"a":1.5}})"), "m", ints));
  EXPECT_FALSE(ReadIntMap(Doc(R"({"m":[1]})"), "m", ints));
  std::map<std::string, std::string> texts;
  ASSERT_TRUE(ReadStringMap(Doc(R"({"m":{"a":"x"}})"), "m", texts));
  EXPECT_EQ(texts.at("a"), "x");
  EXPECT_FALSE(ReadStringMap(Doc(R"({"m":{"a":1}})"), "m", texts));
}

// Builds objects and arrays in turn, with the inner text or a 1 at the centre: a depth of 3 gives
// {"a":[{"a":1}]}. The closing loop runs backwards so that each bracket matches its opener. There
// are no spaces, so the compact writer gives the same text back.
std::string Nested(int depth, std::string_view inner = "") {
  std::string text;
  for (int i = 0; i < depth; ++i) text += i % 2 == 0 ? R"({"a":)" : "[";
  text += inner.empty() ? "1" : inner;
  for (int i = depth - 1; i >= 0; --i) text += i % 2 == 0 ? "}" : "]";
  return text;
}

// A parser or destructor that recursed through 200,000 levels could run out of stack, so such text
// has to be refused up front. The cut-off case holds nothing but openers, six bytes for every two
// levels, and so is still far too deep.
TEST(JsonParse, RefusesNestingBeyondTheLimitBeforeAnythingWalksIt) {
  struct Case {
    const char* name;
    std::string text;
    bool parses;
  } cases[] = {
      {"at the limit", Nested(kMaxDepth), true},
      {"one level more", Nested(kMaxDepth + 1), false},
      {"hostile depth", std::string(200'000, '[') + std::string(200'000, ']'), false},
      {"hostile depth, unterminated", Nested(200'000).substr(0, 200'000), false},
      {"brackets inside strings do not count", Nested(2, R"(")" + std::string(500, '[') + R"(")"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = Parse(c.text);
    auto ordered = ParseOrdered(c.text);
    EXPECT_EQ(parsed.has_value(), c.parses);
    EXPECT_EQ(ordered.has_value(), c.parses);
    if (c.parses) {
      EXPECT_EQ(DumpHtmlSafe(*parsed), c.text);
    } else {
      // The unterminated text gives this message too, so its depth is reported ahead of its
      // missing end.
      EXPECT_EQ(parsed.error().text(), "json: nested deeper than 64 levels");
    }
  }
}

TEST(JsonWrite, EscapesHtmlCharactersAndReplacesInvalidUtf8) {
  Json doc = {{"m", "<a href=\"x\">&</a>\xE2\x80\xA8"}, {"bad", "a\xFF"}};
  // The separator U+2028 is escaped like the HTML characters, and the stray byte 0xFF becomes
  // U+FFFD. "bad" comes first because the object sorts its members by name.
  EXPECT_EQ(DumpHtmlSafe(doc), R"({"bad":"a)"
                               "\xEF\xBF\xBD"
                               R"(","m":"\u003ca href=\"x\"\u003e\u0026\u003c/a\u003e\u2028"})");
  EXPECT_EQ(QuoteHtmlSafe("1 < 2"), R"("1 \u003c 2")");
}

}  // namespace
}  // namespace util::json
