// What adding a call to the user API takes: a function that names it and a decoder for its
// record. Both stand in this file, outside src/; neither transport, nor the adapters' fake,
// nor the UserAPI interface has a line for it, and each sends the call and decodes its reply.

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <mutex>

#include "adapters/control_panel/cpanel/uapi/cli/command_line_user_api.hpp"
#include "adapters/control_panel/cpanel/uapi/cli/decoding_tool.hpp"
#include "adapters/control_panel/cpanel/uapi/fetch.hpp"
#include "adapters/control_panel/cpanel/uapi/web/user_web_api.hpp"
#include "fakes/fake_user_api.hpp"
#include "support/https_server.hpp"
#include "util/form_encoding.hpp"
#include "util/json_fields.hpp"

namespace example {

namespace uapi = adapters::control_panel::cpanel::uapi;

struct FtpAccount {
  std::string Login;
  std::string Dir;
};

util::Status Decode(const util::json::Json& value, FtpAccount& out) {
  return util::json::DecodeObject(value, "FtpAccount", out, [](util::json::Fields& f, FtpAccount& r) {
    f.Text("login", r.Login).Text("dir", r.Dir);
  });
}

uapi::Request<std::vector<FtpAccount>> ListFtpAccounts(const std::string& types) {
  return {{.Module = "Ftp", .Function = "list_ftp", .Params = {"include_acct_types=" + util::FormEncode(types)}}};
}

}  // namespace example

namespace adapters::control_panel::cpanel::uapi {
namespace {

constexpr const char* kAccounts = R"([{"login":"a b","dir":"/home/u/pub"},null])";
constexpr const char* kWrongType = R"([{"login":7}])";

void ExpectAccounts(const util::Result<std::vector<example::FtpAccount>>& listed) {
  ASSERT_TRUE(listed) << listed.error().text();
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ((*listed)[0].Login, "a b");
  EXPECT_EQ((*listed)[0].Dir, "/home/u/pub");
  EXPECT_EQ((*listed)[1].Login, "");
}

TEST(NewCall, TheToolsSendItAndDecodeItsReply) {
  testing_support::DecodingTool tool;
  cli::CommandLineUserAPI api(tool.Cpapi2(), tool.Uapi());
  tool.Answer("Ftp.list_ftp", kAccounts);
  ExpectAccounts(Fetch(api, util::CancelToken{}, example::ListFtpAccounts("sub main")));
  ASSERT_EQ(tool.Calls().size(), 1u);
  EXPECT_EQ(tool.Calls()[0], (std::vector<std::string>{"uapi", "Ftp", "list_ftp", "include_acct_types=sub main"}));

  tool.Answer("Ftp.list_ftp", kWrongType);
  EXPECT_FALSE(Fetch(api, util::CancelToken{}, example::ListFtpAccounts("sub")));
}

TEST(NewCall, TheWebInterfaceSendsItAndDecodesItsReply) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root: the panel listener must belong to root";
  testing_support::HttpsServer server(/*trust_ca=*/false);
  std::mutex mu;
  std::vector<std::string> targets;
  std::string body = std::string(R"({"status":1,"data":)") + kAccounts + "}";
  server.Routes().Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(mu);
    targets.push_back(req.target);
    res.set_content(body, "application/json");
  });
  server.Start();
  web::UserWebAPI api("password", "alice", "127.0.0.1:" + std::to_string(server.Port()));

  ExpectAccounts(Fetch(api, util::CancelToken{}, example::ListFtpAccounts("sub main")));
  {
    std::lock_guard lock(mu);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0], "/execute/Ftp/list_ftp?include_acct_types=sub+main");
    body = std::string(R"({"status":1,"data":)") + kWrongType + "}";
  }
  EXPECT_FALSE(Fetch(api, util::CancelToken{}, example::ListFtpAccounts("sub")));
}

TEST(NewCall, TheAdaptersFakeAnswersItFromAScriptedPayload) {
  fakes::FakeUserAPI api;
  EXPECT_FALSE(Fetch(api, util::CancelToken{}, example::ListFtpAccounts("sub")));
  api.payloads["Ftp list_ftp"] = std::string(kAccounts);
  ExpectAccounts(Fetch(api, util::CancelToken{}, example::ListFtpAccounts("sub")));
  EXPECT_EQ(api.calls, (std::vector<std::string>{"Ftp list_ftp", "Ftp list_ftp"}));
  EXPECT_EQ(api.sent.back().Params, (std::vector<std::string>{"include_acct_types=sub"}));
}

}  // namespace
}  // namespace adapters::control_panel::cpanel::uapi
