// The stand-in's replies in the shapes cPanel documents, including both forms wherever the
// documentation gives two (integer or string, object or array), so that only a tolerant
// client gets through.

#include <gtest/gtest.h>
#include <pwd.h>

#include <regex>
#include <set>

#include "tools/sim_support.hpp"
#include "util/form_encoding.hpp"

namespace testing_support {
namespace {

using Json = nlohmann::json;

std::set<std::string> MemberNames(const Json& object) {
  std::set<std::string> names;
  for (const auto& [name, value] : object.items()) names.insert(name);
  return names;
}

bool TextsOrNull(const Json& value) {
  if (value.is_null()) return true;
  if (!value.is_array()) return false;
  for (const auto& item : value) {
    if (!item.is_string()) return false;
  }
  return true;
}

// --- keys of every documented type --------------------------------------------------------

struct KeyCase {
  const char* Name;
  std::string AccountType;        // ssl_default_key_type, none when empty
  std::vector<std::string> Args;  // generate_key arguments
  std::string Algorithm;
  std::string Curve;  // empty for RSA
  int Bits;
};

// Test names and failure messages name the case, not its bytes.
void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.Name; }

class PanelSimKeyTypeTest : public ::testing::TestWithParam<KeyCase> {};

// RSA keys report their modulus, EC keys null modulus and the curve with the compressed point;
// requests, installations and listings all carry the same key members, and the stored key
// of the pair is found by that key text.
TEST_P(PanelSimKeyTypeTest, KeyMembersFollowTheKeyTypeThroughRequestAndInstallation) {
  const KeyCase& c = GetParam();
  PanelAccount account(c.AccountType.empty() ? Json::object() : Json{{"ssl_default_key_type", c.AccountType}});
  TempDir ca_dir;
  TestAuthority authority(ca_dir);

  auto made = account.MakeKeyAndCsr("addon.test,www.addon.test", c.Args);
  Json key = made["key"];
  EXPECT_EQ(MemberNames(key), (std::set<std::string>{"created", "ecdsa_curve_name", "ecdsa_public", "friendly_name",
                                                     "id", "key_algorithm", "modulus", "modulus_length", "text"}));
  const std::string identity = KeyIdentityOfPem(key["text"]);
  ASSERT_FALSE(identity.empty());
  EXPECT_EQ(key["key_algorithm"], c.Algorithm);
  if (c.Curve.empty()) {
    EXPECT_EQ(key["modulus"], identity);
    EXPECT_EQ(key["modulus_length"], c.Bits);
    EXPECT_TRUE(key["ecdsa_curve_name"].is_null());
    EXPECT_TRUE(key["ecdsa_public"].is_null());
  } else {
    EXPECT_TRUE(key["modulus"].is_null());
    EXPECT_TRUE(key["modulus_length"].is_null());
    EXPECT_EQ(key["ecdsa_curve_name"], c.Curve);
    EXPECT_EQ(key["ecdsa_public"], identity);
    // 02 or 03, then X alone: one byte more than the field.
    const std::regex compressed("0[23][0-9a-f]{" + std::to_string(c.Bits / 4) + "}");
    EXPECT_TRUE(std::regex_match(identity, compressed)) << identity;
  }
  EXPECT_EQ(account.Uapi({"Variables", "get_user_information", "name=ssl_default_key_type"}),
            Json({{"ssl_default_key_type", c.AccountType.empty() ? "rsa-2048" : c.AccountType}}));

  const auto key_members = [](Json record) {
    return Json{{"ecdsa_curve_name", record["ecdsa_curve_name"]},
                {"ecdsa_public", record["ecdsa_public"]},
                {"key_algorithm", record["key_algorithm"]},
                {"modulus", record["modulus"]}};
  };
  Json listed_key = key;
  listed_key.erase("text");
  EXPECT_EQ(account.Uapi({"SSL", "list_keys"}), Json::array({listed_key}));

  Json csr = made["csr"];
  EXPECT_EQ(MemberNames(csr),
            (std::set<std::string>{"commonName", "created", "domains", "ecdsa_curve_name", "ecdsa_public",
                                   "friendly_name", "id", "key_algorithm", "modulus", "text"}));
  EXPECT_EQ(key_members(csr), key_members(key));
  EXPECT_EQ(KeyIdentityOfPem(csr["text"]), identity);
  EXPECT_EQ(csr["domains"], Json({"addon.test", "www.addon.test"}));

  // Without a key the stored key of the pair is taken.
  const std::string cert = authority.Sign(csr["text"]);
  auto installed = account.Uapi({"SSL", "install_ssl", "domain=addon.test", "cert=" + util::FormEncode(cert)});
  EXPECT_EQ(installed["key_id"], key["id"]);
  EXPECT_EQ(KeyIdentityOfPem(ReadFile(account.State() + "/installed/addon.test/key.pem")), identity);
  auto certificate = account.Uapi({"SSL", "installed_host", "domain=addon.test"})["certificate"];
  EXPECT_EQ(key_members(certificate), key_members(key));
  EXPECT_EQ(certificate["modulus_length"], key["modulus_length"]);
  auto certs = account.Uapi({"SSL", "list_certs"});
  ASSERT_EQ(certs.size(), 1u);
  EXPECT_EQ(key_members(certs[0]), key_members(key));
  EXPECT_EQ(certs[0]["modulus_length"], key["modulus_length"]);

  // Another key of the same type is another pair under another id.
  std::vector<std::string> again = {"SSL", "generate_key"};
  again.insert(again.end(), c.Args.begin(), c.Args.end());
  auto other = account.Uapi(again);
  EXPECT_NE(other["id"], key["id"]);
  EXPECT_EQ(other["key_algorithm"], c.Algorithm);
  EXPECT_EQ(account.Uapi({"SSL", "list_keys"}).size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Types, PanelSimKeyTypeTest,
    ::testing::Values(KeyCase{"RsaByDefault", "", {}, "rsaEncryption", "", 2048},
                      KeyCase{"AccountP256", "ecdsa-prime256v1", {}, "id-ecPublicKey", "prime256v1", 256},
                      KeyCase{"AccountP384", "ecdsa-secp384r1", {}, "id-ecPublicKey", "secp384r1", 384},
                      KeyCase{"AccountRsa4096", "rsa-4096", {}, "rsaEncryption", "", 4096},
                      KeyCase{
                          "KeytypeOverAccount", "ecdsa-prime256v1", {"keytype=rsa-2048"}, "rsaEncryption", "", 2048},
                      KeyCase{"KeytypeEc", "", {"keytype=ecdsa-secp384r1"}, "id-ecPublicKey", "secp384r1", 384},
                      KeyCase{"KeytypeSystem", "ecdsa-prime256v1", {"keytype=system"}, "rsaEncryption", "", 2048},
                      KeyCase{"DeprecatedKeysize", "ecdsa-prime256v1", {"keysize=3072"}, "rsaEncryption", "", 3072}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(PanelSimKeyRefusalTest, UnknownTypesAndBothSizeParametersAreRefused) {
  PanelAccount account;
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"keytype=dsa-1024"}, {"keytype=ecdsa-secp521r1"}, {"keytype=rsa-2048", "keysize=2048"}, {"keysize=x"}}) {
    std::vector<std::string> call = {"SSL", "generate_key"};
    call.insert(call.end(), args.begin(), args.end());
    auto refused = account.Tool("uapi", call)["result"];
    EXPECT_EQ(refused["status"], 0) << args.front();
    EXPECT_EQ(refused["errors"].size(), 1u) << args.front();
  }
  EXPECT_EQ(account.Uapi({"SSL", "list_keys"}), Json::array());
}

// --- domain information --------------------------------------------------------------------

struct Flag {
  const char* Name;
  int Number;
  const char* Text;
};
constexpr Flag kFlags[] = {
    {"hascgi", 1, "1"},        {"port", 80, "80"},       {"phpopenbasedirprotect", 1, "1"},
    {"userdirprotect", 0, ""}, {"is_temporary", 0, "0"},
};

// The schema's integers and objects against the examples' strings and arrays: every reply
// mixes the forms, and each member takes both forms over the account's domains.
TEST(PanelSimDomainInfoTest, SingleDomainDataAnswersBothDocumentedFormsOfEachMember) {
  PanelAccount account;
  const struct {
    std::string Domain, DocumentRoot, Type;
  } domains[] = {{"main.test", account.Home() + "/public_html", "main_domain"},
                 {"addon.test", account.Home() + "/addon", "addon_domain"},
                 {"sub.main.test", account.Home() + "/public_html/sub", "sub_domain"}};
  std::map<std::string, std::set<std::string>> forms;
  for (const auto& d : domains) {
    SCOPED_TRACE(d.Domain);
    auto data = account.Uapi({"DomainInfo", "single_domain_data", "domain=" + d.Domain});
    for (const char* name : {"documentroot", "domain",         "group",
                             "hascgi",       "homedir",        "ip",
                             "ipv6",         "owner",          "phpopenbasedirprotect",
                             "port",         "serveradmin",    "serveralias",
                             "servername",   "type",           "usecanonicalname",
                             "user",         "userdirprotect", "customlog",
                             "scriptalias",  "options",        "is_temporary"}) {
      EXPECT_TRUE(data.contains(name)) << name;
    }
    EXPECT_EQ(data["domain"], d.Domain);
    EXPECT_EQ(data["documentroot"], d.DocumentRoot);
    EXPECT_EQ(data["type"], d.Type);
    EXPECT_EQ(data["user"], "simuser");
    EXPECT_EQ(data["homedir"], account.Home());
    EXPECT_EQ(data["usecanonicalname"], "Off");
    std::set<std::string> in_reply;
    for (const Flag& flag : kFlags) {
      const Json value = data[flag.Name];
      EXPECT_TRUE(value == flag.Number || value == flag.Text) << flag.Name << ": " << value.dump();
      EXPECT_TRUE(value.is_string() || value.is_number_integer()) << flag.Name;
      forms[flag.Name].insert(value.type_name());
      in_reply.insert(value.type_name());
    }
    EXPECT_EQ(in_reply, (std::set<std::string>{"number", "string"}));
    EXPECT_NE(data["customlog"].type_name(), data["scriptalias"].type_name());
    for (const char* name : {"customlog", "scriptalias"}) forms[name].insert(data[name].type_name());
    Json log = data["customlog"].is_array() ? data["customlog"][0] : data["customlog"];
    EXPECT_EQ(log["target"], "/usr/local/apache/domlogs/" + d.Domain);
  }
  for (const Flag& flag : kFlags) EXPECT_EQ(forms[flag.Name], (std::set<std::string>{"number", "string"})) << flag.Name;
  for (const char* name : {"customlog", "scriptalias"}) {
    EXPECT_EQ(forms[name], (std::set<std::string>{"array", "object"})) << name;
  }
}

// "This function cannot query information for aliases", nor a domain of another account.
TEST(PanelSimDomainInfoTest, SingleDomainDataFailsForAnAliasOrAForeignDomain) {
  PanelAccount account;
  for (const char* domain : {"parked.test", "other.test"}) {
    auto result = account.Tool("uapi", {"DomainInfo", "single_domain_data", std::string("domain=") + domain});
    EXPECT_EQ(result["result"]["status"], 0) << domain;
    EXPECT_TRUE(result["result"]["data"].is_null()) << domain;
    ASSERT_EQ(result["result"]["errors"].size(), 1u) << domain;
    EXPECT_NE(result["result"]["errors"][0].get<std::string>().find(domain), std::string::npos);
  }
}

// The hash format as the examples show it: main_domain one object, parked domains by name,
// every flag a string.
TEST(PanelSimDomainInfoTest, DomainListingsFollowTheDocumentedExamples) {
  PanelAccount account;
  EXPECT_EQ(account.Uapi({"DomainInfo", "list_domains"}), Json({{"addon_domains", {"addon.test"}},
                                                                {"main_domain", "main.test"},
                                                                {"parked_domains", {"parked.test"}},
                                                                {"sub_domains", {"sub.main.test"}}}));

  auto data = account.Uapi({"DomainInfo", "domains_data"});
  EXPECT_EQ(account.Uapi({"DomainInfo", "domains_data", "format=hash"}), data);
  EXPECT_EQ(data["parked_domains"], Json({"parked.test"}));
  Json main = data["main_domain"];
  ASSERT_TRUE(main.is_object());
  EXPECT_EQ(main["domain"], "main.test");
  EXPECT_EQ(main["documentroot"], account.Home() + "/public_html");
  EXPECT_EQ(main["type"], "main_domain");
  EXPECT_EQ(main["serveralias"], "parked.test www.parked.test www.main.test");
  EXPECT_TRUE(main["customlog"].is_array());
  EXPECT_TRUE(main["scriptalias"].is_array());
  EXPECT_EQ(main["port"], "80");
  const struct {
    const char* Group;
    std::string Domain, DocumentRoot, Type;
  } groups[] = {{"addon_domains", "addon.test", account.Home() + "/addon", "addon_domain"},
                {"sub_domains", "sub.main.test", account.Home() + "/public_html/sub", "sub_domain"}};
  for (const auto& g : groups) {
    ASSERT_TRUE(data[g.Group].is_array() && data[g.Group].size() == 1u) << g.Group;
    Json entry = data[g.Group][0];
    EXPECT_EQ(entry["domain"], g.Domain);
    EXPECT_EQ(entry["documentroot"], g.DocumentRoot);
    EXPECT_EQ(entry["type"], g.Type);
    EXPECT_TRUE(entry["ipv6"].is_null());
    for (const char* name : {"group", "homedir", "ip", "owner", "serveradmin", "serveralias", "servername",
                             "usecanonicalname", "user", "no_cache_update"}) {
      EXPECT_TRUE(entry.contains(name)) << g.Group << " " << name;
    }
  }
  for (Json entry : {main, data["addon_domains"][0], data["sub_domains"][0]}) {
    for (const Flag& flag : kFlags) {
      if (!entry.contains(flag.Name)) continue;
      EXPECT_EQ(entry[flag.Name], flag.Text) << entry["domain"] << " " << flag.Name;
    }
    EXPECT_EQ(entry["hascgi"], "1");
    EXPECT_EQ(entry["userdirprotect"], "");
  }
}

// --- envelopes -------------------------------------------------------------------------------

// The tool wraps the result; the result has errors, messages and warnings as arrays of
// strings or null, and the listings the documentation marks carry {"transformed": 1}.
TEST(PanelSimEnvelopeTest, ToolEnvelopesCarryTheDocumentedMembers) {
  PanelAccount account;
  const std::string key_id = account.Uapi({"SSL", "generate_key"})["id"];
  const struct {
    std::vector<std::string> Args;
    int Status;
    bool Transformed;
    Json Messages;
  } cases[] = {
      {{"SSL", "list_certs"}, 1, true, nullptr},
      {{"SSL", "list_keys"}, 1, true, nullptr},
      {{"SSL", "installed_hosts"}, 1, true, nullptr},
      {{"DomainInfo", "list_domains"}, 1, false, nullptr},
      {{"Tokens", "list"}, 1, false, nullptr},
      {{"SSL", "generate_csr", "domains=main.test", "countryName=US", "localityName=X", "organizationName=Y",
        "stateOrProvinceName=Z", "key_id=" + key_id},
       1,
       false,
       Json::array({"Certificate Signing Request generated!"})},
      {{"SSL", "no_such_function"}, 0, false, nullptr},
      {{"User", "get_user_information"}, 0, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args[0] + "::" + c.Args[1]);
    auto envelope = account.Tool("uapi", c.Args);
    EXPECT_EQ(MemberNames(envelope), (std::set<std::string>{"apiversion", "func", "module", "result"}));
    EXPECT_EQ(envelope["apiversion"], 3);
    EXPECT_EQ(envelope["module"], c.Args[0]);
    EXPECT_EQ(envelope["func"], c.Args[1]);
    Json result = envelope["result"];
    EXPECT_EQ(MemberNames(result),
              (std::set<std::string>{"data", "errors", "messages", "metadata", "status", "warnings"}));
    EXPECT_EQ(result["status"], c.Status);
    for (const char* name : {"errors", "messages", "warnings"}) EXPECT_TRUE(TextsOrNull(result[name])) << name;
    EXPECT_EQ(result["errors"].is_null(), c.Status == 1);
    const Json metadata = c.Transformed ? Json{{"transformed", 1}} : Json::object();
    EXPECT_EQ(result["metadata"], metadata);
    EXPECT_EQ(result["messages"], c.Messages);
  }
}

// Names of the website the certificate does not cover are warned about, and the certificate
// is installed all the same.
TEST(PanelSimEnvelopeTest, InstallWarnsAboutUncoveredNamesAndStillInstalls) {
  PanelAccount account;
  TempDir ca_dir;
  TestAuthority authority(ca_dir);
  const struct {
    std::string Domains;
    std::string Action;
    Json Working;
    Json Uncovered;
  } cases[] = {
      {"addon.test", "install", Json::array({"addon.test"}), Json::array({"www.addon.test"})},
      {"addon.test,www.addon.test", "update", Json::array({"addon.test", "www.addon.test"}), Json::array()},
      {"addon.test,*.addon.test", "update", Json::array({"addon.test", "www.addon.test"}), Json::array()},
      {"www.addon.test", "update", Json::array({"www.addon.test"}), Json::array({"addon.test"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Domains);
    auto made = account.MakeKeyAndCsr(c.Domains);
    auto envelope = account.Tool("uapi", {"SSL", "install_ssl", "domain=addon.test",
                                          "cert=" + util::FormEncode(authority.Sign(made["csr"]["text"]))});
    Json result = envelope["result"];
    EXPECT_EQ(result["status"], 1);
    EXPECT_TRUE(result["errors"].is_null());
    EXPECT_EQ(result["metadata"], Json({{"transformed", 1}}));
    EXPECT_EQ(result["data"]["action"], c.Action);
    EXPECT_EQ(result["data"]["working_domains"], c.Working);
    EXPECT_EQ(result["data"]["warning_domains"], c.Uncovered);
    EXPECT_EQ(result["data"]["extra_certificate_domains"], Json::array());
    EXPECT_EQ(result["data"]["ip"], "127.0.0.1");
    EXPECT_EQ(result["data"]["user"], "simuser");
    if (c.Uncovered.empty()) {
      EXPECT_TRUE(result["warnings"].is_null());
    } else {
      ASSERT_TRUE(result["warnings"].is_array());
      ASSERT_EQ(result["warnings"].size(), c.Uncovered.size());
      EXPECT_NE(result["warnings"][0].get<std::string>().find(c.Uncovered[0].get<std::string>()), std::string::npos);
    }
    EXPECT_EQ(account.Uapi({"SSL", "installed_host", "domain=addon.test"})["certificate"]["id"],
              result["data"]["cert_id"]);
  }
}

// --- account information -------------------------------------------------------------------

TEST(PanelSimUserInformationTest, VariablesAnswersTheDocumentedTypes) {
  PanelAccount account(Json{{"ssl_default_key_type", "ecdsa-secp384r1"}});
  auto all = account.Uapi({"Variables", "get_user_information"});
  for (const char* name : {"uid", "gid", "created", "last_modified", "backup_enabled", "bandwidth_limit",
                           "disk_block_limit", "utf8_mailbox"}) {
    EXPECT_TRUE(all[name].is_number_integer()) << name << ": " << all[name].dump();
  }
  const passwd* entry = ::getpwnam("simuser");
  EXPECT_EQ(all["uid"], entry != nullptr ? entry->pw_uid : 0u);
  std::set<std::string> maximum_forms;
  for (const auto& [name, value] : all.items()) {
    if (!name.starts_with("maximum_")) continue;
    EXPECT_TRUE(value == "unlimited" || (value.is_number_integer() && value.get<std::int64_t>() >= 0))
        << name << ": " << value.dump();
    maximum_forms.insert(value.type_name());
  }
  EXPECT_EQ(maximum_forms, (std::set<std::string>{"number", "string"}));
  EXPECT_EQ(all["ssl_default_key_type"], "ecdsa-secp384r1");
  EXPECT_EQ(all["user"], "simuser");
  EXPECT_EQ(all["home"], account.Home());
  EXPECT_EQ(all["domain"], "main.test");
  EXPECT_EQ(all["domains"], Json({"main.test", "addon.test", "parked.test", "sub.main.test"}));

  EXPECT_EQ(account.Uapi({"Variables", "get_user_information", "name=home"}), Json({{"home", account.Home()}}));
  EXPECT_EQ(account.Uapi({"Variables", "get_user_information", "name-1=user", "name-2=shell"}),
            Json({{"user", "simuser"}, {"shell", "/bin/bash"}}));
  EXPECT_EQ(account.Tool("uapi", {"Variables", "get_user_information", "name=no_such"})["result"]["status"], 0);
}

}  // namespace
}  // namespace testing_support
