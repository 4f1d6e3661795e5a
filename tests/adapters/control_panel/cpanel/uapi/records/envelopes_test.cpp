#include "adapters/control_panel/cpanel/uapi/records/envelopes.hpp"

#include <gtest/gtest.h>

#include "adapters/control_panel/cpanel/uapi/records/cron_job.hpp"
#include "adapters/control_panel/cpanel/uapi/records/domain_data.hpp"
#include "adapters/control_panel/cpanel/uapi/records/keys_and_certificates.hpp"

namespace adapters::control_panel::cpanel::uapi::records {
namespace {

template <class Envelope>
Envelope Decoded(std::string_view text) {
  Envelope envelope;
  auto decoded = envelope.DecodeJson(text);
  EXPECT_TRUE(decoded) << decoded.error().text();
  return envelope;
}

TEST(Envelopes, TypeMismatchesFailTheWholeDecode) {
  const char* uapi[] = {
      R"({"result":{"status":1,"warnings":{"a":"careful"}}})",
      R"({"result":{"status":1.5}})",
      R"({"result":{"status":"1"}})",
      R"({"result":{"errors":1}})",
      R"({"result":{"messages":[1]}})",
      R"({"result":[]})",
      R"({"module":7})",
      R"({"apiversion":3.0})",
      "",
      R"({"result":{}} trailing)",
  };
  for (const char* text : uapi) {
    SCOPED_TRACE(text);
    UAPIResponse response;
    EXPECT_FALSE(response.DecodeJson(text));
  }
  const char* cpapi2[] = {
      R"({"cpanelresult":{"event":{"result":"1"}}})",
      R"({"cpanelresult":{"event":1}})",
      R"({"cpanelresult":{"error":["x"]}})",
      R"({"cpanelresult":"x"})",
  };
  for (const char* text : cpapi2) {
    SCOPED_TRACE(text);
    APIV2Result result;
    EXPECT_FALSE(result.DecodeJson(text));
  }
}

TEST(Envelopes, UapiSuccessAndErrorTexts) {
  struct Case {
    const char* text;
    bool success;
    const char* error;  // null: no error
  } cases[] = {
      {R"({"result":{"status":1,"errors":["ignored"]}})", true, nullptr},
      {R"({"result":{"status":0}})", false, "UAPI command failed: []"},
      {R"({"result":{"status":0,"errors":null}})", false, "UAPI command failed: []"},
      {R"({"result":{"status":2,"errors":["A","B"]}})", false, "UAPI command failed: [A B]"},
      {R"({"Result":{"Status":1}})", true, nullptr},
      {"null", false, "UAPI command failed: []"},
      {R"({"result":{"status":0,"errors":"one text"}})", false, "UAPI command failed: [one text]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto response = Decoded<UAPIResponse>(c.text);
    EXPECT_EQ(response.Success(), c.success);
    const auto err = response.Error();
    EXPECT_EQ(err.has_value(), c.error != nullptr);
    EXPECT_EQ(err ? err->text() : "", c.error ? c.error : "");
    // The bare result object behaves the same.
    APIV3Result bare;
    ASSERT_TRUE(bare.DecodeJson(util::json::RawMemberText(c.text, "result").value_or("null")));
    EXPECT_EQ(bare.Success(), c.success);
  }
}

// cPanel documents errors, messages and warnings as a list of texts or null, and a successful
// call may carry warnings and transformed metadata.
TEST(Envelopes, DocumentedListMembersInEveryForm) {
  struct Case {
    const char* text;
    std::vector<std::string> warnings;
    std::vector<std::string> messages;
  } cases[] = {
      {R"({"status":1,"errors":null,"messages":null,"warnings":null,"metadata":{}})", {}, {}},
      {R"({"status":1,"errors":null,"messages":["Certificate Signing Request generated!"],
           "warnings":["The certificate does not cover www.example.com."],"metadata":{"transformed":1}})",
       {"The certificate does not cover www.example.com."},
       {"Certificate Signing Request generated!"}},
      {R"({"status":1,"warnings":"one text","messages":[]})", {"one text"}, {}},
      {R"({"status":1,"metadata":null})", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto result = Decoded<APIV3Result>(c.text);
    EXPECT_TRUE(result.Success());
    EXPECT_FALSE(result.Error().has_value());
    EXPECT_EQ(result.Warnings, c.warnings);
    EXPECT_EQ(result.Messages, c.messages);
  }
}

TEST(Envelopes, Cpapi2SuccessAndErrorTexts) {
  struct Case {
    const char* text;
    bool success;
    const char* error;
  } cases[] = {
      {R"({"cpanelresult":{"event":{"result":1}}})", true, nullptr},
      {R"({"cpanelresult":{"event":{"result":0}}})", false, nullptr},
      {R"({"cpanelresult":{"event":{"result":0},"error":""}})", false, nullptr},
      {R"({"cpanelresult":{"event":{"result":0},"error":"no such line"}})", false,
       "CPAPI2 command failed: no such line"},
      {R"({"cpanelresult":{"event":{"result":1},"error":"odd"}})", true, "CPAPI2 command failed: odd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto result = Decoded<APIV2Result>(c.text);
    EXPECT_EQ(result.Success(), c.success);
    const auto err = result.Error();
    EXPECT_EQ(err.has_value(), c.error != nullptr);
    EXPECT_EQ(err ? err->text() : "", c.error ? c.error : "");
  }
}

TEST(Envelopes, RawMembersKeepTheirTextAndMissingApartFromNull) {
  const auto spaced =
      Decoded<UAPIResponse>(R"({"result":{"status":1,"data" : { "domain" : "a.example" , "n":1.50 }}})");
  EXPECT_EQ(spaced.Result.Data, R"({ "domain" : "a.example" , "n":1.50 })");
  EXPECT_EQ(spaced.Result.Metadata, "");

  const auto null_data = Decoded<UAPIResponse>(R"({"result":{"status":1,"data":null,"metadata":null}})");
  EXPECT_EQ(null_data.Result.Data, "null");
  VirtualHost host{.Domain = "untouched"};
  ASSERT_TRUE(null_data.GetData(host));
  EXPECT_EQ(host.Domain, "untouched");

  const auto missing = Decoded<UAPIResponse>(R"({"result":{"status":1}})");
  auto err = missing.GetData(host);
  ASSERT_FALSE(err);
  EXPECT_EQ(err.error().text(), "empty data received from API");
  EXPECT_NE(err.error().Find<EmptyData>(), nullptr);
  EXPECT_EQ(&ErrEmptyData(), &ErrEmptyData());

  const auto v2 =
      Decoded<APIV2Result>(R"({"cpanelresult":{"data":[{"linekey":3,"command":"x"}],"event":{"result":1}}})");
  std::vector<CronJob> jobs;
  ASSERT_TRUE(v2.GetData(jobs));
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].LineKey, "3");
  EXPECT_FALSE(Decoded<APIV2Result>(R"({"cpanelresult":{}})").GetData(jobs));
}

TEST(Envelopes, GetDataDecodesTheMemberTheRawTextHolds) {
  const auto twice =
      Decoded<UAPIResponse>(R"({"result":{"status":1,"data":{"domain":"first"},"data":{"domain":"second"}}})");
  EXPECT_EQ(twice.Result.Data, R"({"domain":"second"})");
  DomainInfo info;
  ASSERT_TRUE(twice.GetData(info));
  EXPECT_EQ(info.Domain, "second");

  APIV3Result other_case;
  ASSERT_TRUE(other_case.DecodeJson(R"({"status":1,"DATA":{"domain":"upper"}})"));
  EXPECT_EQ(other_case.Data, R"({"domain":"upper"})");
  ASSERT_TRUE(other_case.GetData(info));
  EXPECT_EQ(info.Domain, "upper");
}

TEST(Envelopes, GetDataReturnsTheDecodeErrorAndMetadataIsOptional) {
  const auto response =
      Decoded<UAPIResponse>(R"({"result":{"status":1,"data":{"documentroot":5},"metadata":{"domain":"m"}}})");
  VirtualHost host;
  auto err = response.GetData(host);
  ASSERT_FALSE(err);
  EXPECT_NE(err.error().text().find("documentroot"), std::string::npos);
  DomainInfo meta;
  ASSERT_TRUE(response.GetMetadata(meta));
  EXPECT_EQ(meta.Domain, "m");

  DomainInfo untouched{.Domain = "kept"};
  EXPECT_TRUE(Decoded<UAPIResponse>(R"({"result":{"status":1}})").GetMetadata(untouched));
  EXPECT_EQ(untouched.Domain, "kept");
}

TEST(Envelopes, ListPayloadsAreDecodedRecordByRecordWithTheSameOutcome) {
  const std::vector<DomainInfo> kept{DomainInfo{.Domain = "kept"}};
  std::vector<DomainInfo> domains = kept;
  ASSERT_TRUE(Decoded<APIV3Result>(R"({"status":1,"data":[{"domain":"a"},{"domain":"b"}]})").GetData(domains));
  ASSERT_EQ(domains.size(), 2u);
  EXPECT_EQ(domains[1].Domain, "b");

  // A record that fails fails the list, and nothing of it is kept; so does a payload of another type.
  for (const char* reply : {R"({"status":1,"data":[{"domain":"a"},{"domain":5},{"domain":"c"}]})",
                            R"({"status":1,"data":{"domain":"a"}})"}) {
    SCOPED_TRACE(reply);
    domains = kept;
    EXPECT_FALSE(Decoded<APIV3Result>(reply).GetData(domains));
    EXPECT_EQ(domains.size(), 1u);
    EXPECT_EQ(domains[0].Domain, "kept");
  }
  domains = kept;
  EXPECT_TRUE(Decoded<APIV3Result>(R"({"status":1,"data":null})").GetData(domains));
  EXPECT_EQ(domains.size(), 1u);
}

}  // namespace
}  // namespace adapters::control_panel::cpanel::uapi::records
