#include "util/json.hpp"

#include <gtest/gtest.h>

namespace util::json {
namespace {

Json Doc(const char* text) { return *Parse(text); }

TEST(JsonRead, MatchesExactNameFirstThenIgnoringCase) {
  std::string out;
  ASSERT_TRUE(ReadString(Doc(R"({"URL":"upper","url":"exact"})"), "url", out));
  EXPECT_EQ(out, "exact");
  ASSERT_TRUE(ReadString(Doc(R"({"Url":"mixed"})"), "url", out));
  EXPECT_EQ(out, "mixed");
}

TEST(JsonRead, NullAndMissingLeaveTheFieldAlone) {
  std::string text = "kept";
  std::int64_t number = 7;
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
}

TEST(JsonRead, WrongTypesFailTheDecode) {
  std::string text;
  std::int64_t number = 0;
  bool flag = false;
  Instant instant;
  std::optional<std::vector<std::string>> list;
  EXPECT_FALSE(ReadString(Doc(R"({"v":1})"), "v", text));
  EXPECT_FALSE(ReadString(Doc(R"({"v":["a"]})"), "v", text));
  EXPECT_FALSE(ReadInt(Doc(R"({"v":1.5})"), "v", number));
  EXPECT_FALSE(ReadInt(Doc(R"({"v":"1"})"), "v", number));
  EXPECT_FALSE(ReadInt(Doc(R"({"v":18446744073709551615})"), "v", number));
  EXPECT_FALSE(ReadBool(Doc(R"({"v":"true"})"), "v", flag));
  EXPECT_FALSE(ReadInstant(Doc(R"({"v":"yesterday"})"), "v", instant));
  EXPECT_FALSE(ReadStringList(Doc(R"({"v":"a"})"), "v", list));
  EXPECT_FALSE(ReadStringList(Doc(R"({"v":["a",1]})"), "v", list));

  auto err = ReadString(Doc(R"({"v":1})"), "v", text);
  EXPECT_EQ(err.error().text(), "json: cannot unmarshal number into field \"v\" of type string");
}

TEST(JsonRead, RawMembersKeepMissingApartFromNull) {
  const Json doc = Doc(R"({"data":null,"Meta":{"a":1}})");
  EXPECT_FALSE(ReadRaw(doc, "other").has_value());
  ASSERT_TRUE(ReadRaw(doc, "data").has_value());
  EXPECT_TRUE(ReadRaw(doc, "data")->is_null());
  EXPECT_EQ(ReadRaw(doc, "meta")->dump(), R"({"a":1})");
}

TEST(JsonWrite, EscapesHtmlCharactersAndReplacesInvalidUtf8) {
  Json doc = {{"m", "<a href=\"x\">&</a>\xE2\x80\xA8"}, {"bad", "a\xFF"}};
  EXPECT_EQ(DumpHtmlSafe(doc), R"({"bad":"a)"
                               "\xEF\xBF\xBD"
                               R"(","m":"\u003ca href=\"x\"\u003e\u0026\u003c/a\u003e\u2028"})");
  EXPECT_EQ(QuoteHtmlSafe("1 < 2"), R"("1 \u003c 2")");
}

}  // namespace
}  // namespace util::json
