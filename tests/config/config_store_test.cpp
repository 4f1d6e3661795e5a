#include "config/config_store.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace config {
namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

TEST(ConfigStore, LayersResolveSetOverFileOverDefault) {
  TempDir dir;
  WriteFile(dir / "c.json", R"({"vendor":{"url":"from-file"},"panel":{"credentials":"p"}})");
  ConfigStore store;
  store.SetDefault("vendor.url", "default");
  store.SetDefault("user.name", "alice");
  store.SetConfigFile(dir / "c.json", FileFormat::Json);
  ASSERT_TRUE(store.ReadInConfig());
  EXPECT_EQ(store.GetString("vendor.url"), "from-file");
  EXPECT_EQ(store.GetString("user.name"), "alice");
  store.Set("Vendor.URL", "set");
  EXPECT_EQ(store.GetString("vendor.url"), "set");
  EXPECT_EQ(store.GetString("VENDOR.url"), "set");
  EXPECT_EQ(store.GetString("vendor.credentials"), std::nullopt);
}

TEST(ConfigStore, FileKeysAreCaseInsensitiveAndNullIsAbsent) {
  TempDir dir;
  WriteFile(dir / "c.json", R"({"Vendor":{"URL":"u","credentials":null},"panel":{"credentials":""}})");
  ConfigStore store;
  store.SetConfigFile(dir / "c.json", FileFormat::Json);
  ASSERT_TRUE(store.ReadInConfig());
  EXPECT_EQ(store.GetString("vendor.url"), "u");
  EXPECT_EQ(store.GetString("vendor.credentials"), std::nullopt);
  EXPECT_EQ(store.GetString("panel.credentials"), "");
  EXPECT_EQ(store.Serialize(),
            "{\n  \"panel\": {\n    \"credentials\": \"\"\n  },\n  \"vendor\": {\n    \"url\": \"u\"\n  }\n}");
}

TEST(ConfigStore, ReadReplacesEarlierFileValuesAndMergeKeepsThem) {
  TempDir dir;
  WriteFile(dir / "a.yaml", "extra: 1\nvendor:\n  url: yaml\n");
  WriteFile(dir / "b.json", R"({"vendor":{"credentials":"tok"}})");
  ConfigStore store;
  store.SetConfigFile(dir / "a.yaml", FileFormat::Yaml);
  ASSERT_TRUE(store.ReadInConfig());
  EXPECT_EQ(store.GetString("vendor.url"), "yaml");

  store.SetConfigFile(dir / "b.json", FileFormat::Json);
  ASSERT_TRUE(store.ReadInConfig());
  EXPECT_EQ(store.GetString("vendor.url"), std::nullopt);
  EXPECT_EQ(store.GetString("extra"), std::nullopt);

  WriteFile(dir / "b.json", R"({"panel":{"credentials":"cp"}})");
  ASSERT_TRUE(store.MergeInConfig());
  EXPECT_EQ(store.GetString("vendor.credentials"), "tok");
  EXPECT_EQ(store.GetString("panel.credentials"), "cp");
}

TEST(ConfigStore, BadFilesFailWithoutTouchingEarlierValues) {
  TempDir dir;
  WriteFile(dir / "good.json", R"({"k":"v"})");
  WriteFile(dir / "bad.json", "{not json");
  WriteFile(dir / "empty.json", "");
  WriteFile(dir / "bad.yaml", "a: [unclosed");
  ConfigStore store;
  store.SetConfigFile(dir / "good.json", FileFormat::Json);
  ASSERT_TRUE(store.ReadInConfig());
  for (const auto& [file, format] : {std::pair{"bad.json", FileFormat::Json},
                                     {"empty.json", FileFormat::Json},
                                     {"missing.json", FileFormat::Json},
                                     {"bad.yaml", FileFormat::Yaml}}) {
    SCOPED_TRACE(file);
    store.SetConfigFile(dir / file, format);
    EXPECT_FALSE(store.ReadInConfig());
    EXPECT_EQ(store.GetString("k"), "v");
  }
}

TEST(ConfigStore, SerializeMergesAllLayersSortedAndHtmlSafe) {
  ConfigStore store;
  store.SetDefault("ssl.csr.defaultCountryName", "US");
  store.SetDefault("vendor.sample.url", "https://localhost/x");
  store.Set("vendor.url", "https://p.example/?a=1&b=<2>");
  EXPECT_EQ(store.Serialize(),
            "{\n  \"ssl\": {\n    \"csr\": {\n      \"defaultcountryname\": \"US\"\n    }\n  },\n"
            "  \"vendor\": {\n    \"sample\": {\n      \"url\": \"https://localhost/x\"\n    },\n"
            "    \"url\": \"https://p.example/?a=1\\u0026b=\\u003c2\\u003e\"\n  }\n}");
}

}  // namespace
}  // namespace config
