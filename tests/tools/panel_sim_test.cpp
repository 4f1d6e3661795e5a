/*
 * Runs the panel simulator as its command-line tools and as an HTTPS server, and checks its
 * answers against the files it keeps and against what openssl reports. PanelAccount's Tool returns
 * the whole envelope, so a test can look at a refusal, while Uapi returns the data alone. A
 * TestAuthority signs the simulator's own requests, so keys, requests and certificates are real
 * and can be compared by modulus. The server tests share one account between the tools and the
 * server, so what one records the other must see. Within a test the order matters, since later
 * steps rest on the keys, tokens and jobs left by earlier ones.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "tools/sim_support.hpp"
#include "util/text.hpp"

namespace testing_support {
namespace {

// Takes one domain from no certificate through key, request, signing and installation, then tries
// two installs that must fail. The modulus ties the steps together: the same text has to appear
// for the key, the request, the installed certificate and the listing.
TEST(PanelSimToolTest, KeysRequestsAndInstallationsCarryRealModuli) {
  PanelAccount account;
  TempDir ca_dir;
  TestAuthority authority(ca_dir);

  // Nothing installed yet: a null payload, so the agent sees an empty certificate.
  const auto before = account.Tool("uapi", {"SSL", "installed_host", "domain=addon.test"});
  EXPECT_EQ(before["result"]["status"], 1);
  // The contains check comes first because operator[] on a const json object must not be given a
  // missing key; && stops before that read.
  EXPECT_TRUE(before["result"].contains("data") && before["result"]["data"].is_null());

  const auto request = account.MakeKeyAndCsr("addon.test");
  const std::string modulus = request["key"]["modulus"];
  // KeyIdentityOfPem works from the PEM text, so this compares the reported modulus with the key
  // itself and not with another reported member.
  EXPECT_EQ(modulus, KeyIdentityOfPem(request["key"]["text"]));
  EXPECT_EQ(request["key"]["modulus_length"], 2048);
  EXPECT_EQ(request["csr"]["modulus"], modulus);
  EXPECT_EQ(KeyIdentityOfPem(request["csr"]["text"]), modulus);
  EXPECT_EQ(request["csr"]["domains"], nlohmann::json({"addon.test"}));
  // The request goes in as openssl's input. The searches below include the spaces around the
  // equals sign, so they depend on how openssl prints a subject.
  const std::string subject = RunChecked({"openssl", "req", "-noout", "-subject"}, request["csr"]["text"]);
  EXPECT_NE(subject.find("L = San Francisco"), std::string::npos) << subject;
  EXPECT_NE(subject.find("CN = addon.test"), std::string::npos) << subject;

  const auto keys = account.Uapi({"SSL", "list_keys"});
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0]["id"], request["key"]["id"]);
  EXPECT_EQ(keys[0]["modulus"], modulus);
  // The listing describes a key without its PEM text, which came with the answer that made the
  // key.
  EXPECT_FALSE(keys[0].contains("text"));

  // Values arrive form-encoded, as the agent sends them; a plain domain name encodes to itself.
  const std::string cert = authority.Sign(request["csr"]["text"]);
  // PEM text holds line breaks and can hold plus signs, and form decoding turns a bare plus into a
  // space, so an unencoded certificate could arrive damaged.
  const auto installed = account.Uapi({"SSL", "install_ssl", "domain=addon.test", "cert=" + util::FormEncode(cert),
                                       "cabundle=" + util::FormEncode(authority.Pem()),
                                       "key=" + util::FormEncode(request["key"]["text"].get<std::string>())});
  EXPECT_EQ(installed["domain"], "addon.test");
  EXPECT_EQ(installed["key_id"], request["key"]["id"]);

  const auto details = account.Uapi({"SSL", "installed_host", "domain=addon.test"});
  EXPECT_EQ(details["host"], "addon.test");
  EXPECT_FALSE(details.contains("aliases"));
  // A reference into details, read again when the listing is checked, so details has to stay alive
  // and unchanged until then.
  const auto& certificate = details["certificate"];
  EXPECT_EQ(certificate["id"], installed["cert_id"]);
  EXPECT_EQ(certificate["modulus"], modulus);
  // The dot belongs to a single flat member name; operator[] does not split it into a path.
  EXPECT_EQ(certificate["subject.commonName"], "addon.test");
  // Names and values alternate, one to a line, in the order of the subject's fields and with no
  // line break at the end.
  EXPECT_EQ(certificate["subject_text"],
            "countryName\nUS\nstateOrProvinceName\nCalifornia\nlocalityName\nSan Francisco\norganizationName\n"
            "Some Fake Inc\ncommonName\naddon.test");
  EXPECT_EQ(certificate["issuer.commonName"], "Test Issuer");
  EXPECT_EQ(certificate["issuer.organizationName"], "Test");
  EXPECT_EQ(certificate["issuer_text"], "organizationName\nTest\ncommonName\nTest Issuer");
  EXPECT_EQ(certificate["is_self_signed"], 0);
  EXPECT_EQ(certificate["validation_type"], "dv");
  // Both times are integers in seconds. Their difference does not depend on when the test runs: 30
  // * 86400 = 2592000, the lifetime the test authority gave the certificate.
  const std::int64_t validity =
      certificate["not_after"].get<std::int64_t>() - certificate["not_before"].get<std::int64_t>();
  EXPECT_EQ(validity, 30 * 86400);
  // Byte equality with the text before encoding shows that the values were decoded exactly once
  // and stored unchanged.
  EXPECT_EQ(ReadFile(account.State() + "/installed/addon.test/certificate.pem"), cert);
  EXPECT_EQ(ReadFile(account.State() + "/installed/addon.test/cabundle.pem"), authority.Pem());

  // Flat records, one per stored certificate.
  auto certs = account.Uapi({"SSL", "list_certs"});
  ASSERT_EQ(certs.size(), 1u);
  EXPECT_EQ(certs[0]["id"], installed["cert_id"]);
  EXPECT_EQ(certs[0]["domains"], nlohmann::json({"addon.test"}));
  EXPECT_EQ(certs[0]["domain_is_configured"], 1);
  EXPECT_EQ(certs[0]["modulus"], modulus);
  EXPECT_EQ(certs[0]["not_after"], certificate["not_after"]);
  // openssl prints a line such as "serial=0A1B". Cutting the first seven characters and lowering
  // the case leaves "0a1b" with its line break, so the panel's lower-case serial gets a line break
  // added before the comparison.
  EXPECT_EQ(
      certs[0]["serial"].get<std::string>() + "\n",
      util::ToLower(RunChecked({"openssl", "x509", "-noout", "-serial"}, cert).substr(std::string("serial=").size())));
  EXPECT_FALSE(certs[0].contains("certificate"));

  // A key of another pair is refused, and the earlier installation stays.
  const auto other = account.Uapi({"SSL", "generate_key"});
  // Tool is used here because the refusal is in the envelope, in status and errors, which Uapi
  // does not hand back.
  const auto refused =
      account.Tool("uapi", {"SSL", "install_ssl", "domain=addon.test", "cert=" + util::FormEncode(cert),
                            "key=" + util::FormEncode(other["text"].get<std::string>())});
  EXPECT_EQ(refused["result"]["status"], 0);
  EXPECT_EQ(refused["result"]["errors"].size(), 1u);
  EXPECT_EQ(account.Uapi({"SSL", "installed_host", "domain=addon.test"})["certificate"]["id"], installed["cert_id"]);

  // Without a key the panel takes its stored key of the certificate, as the agent's
  // command-line transport relies on; a certificate for a key it does not hold is refused.
  const auto stored_key = account.Uapi({"SSL", "install_ssl", "domain=addon.test", "cert=" + util::FormEncode(cert),
                                        "cabundle=" + util::FormEncode(authority.Pem())});
  // The answer must name the request's key although another one was generated after it: the choice
  // goes by the certificate, not by which key is newest.
  EXPECT_EQ(stored_key["key_id"], request["key"]["id"]);
  // With no -out the request comes back as the command's output, while its private key goes to a
  // file in ca_dir. The panel is never given that key, so it cannot match the certificate signed
  // from this request.
  const std::string foreign_csr = RunChecked({"openssl", "req", "-new", "-newkey", "rsa:2048", "-nodes", "-subj",
                                              "/CN=addon.test", "-keyout", ca_dir / "foreign.key"});
  const auto unknown_key = account.Tool(
      "uapi", {"SSL", "install_ssl", "domain=addon.test", "cert=" + util::FormEncode(authority.Sign(foreign_csr))});
  EXPECT_EQ(unknown_key["result"]["status"], 0);
  EXPECT_EQ(unknown_key["result"]["errors"], nlohmann::json({"No stored private key matches the certificate."}));
}

// installed_hosts lists websites, not names: a parked domain rides on the main domain's
// website until it gets a certificate of its own, and a domain without one is absent.
TEST(PanelSimToolTest, InstalledHostsListsWebsitesWithTheNamesTheyAnswerFor) {
  PanelAccount account;
  TempDir ca_dir;
  TestAuthority authority(ca_dir);
  // With nothing installed the listing is an empty array, whereas installed_host answers null for
  // a single domain.
  EXPECT_EQ(account.Uapi({"SSL", "installed_hosts"}), nlohmann::json::array());

  const auto main = account.MakeKeyAndCsr("main.test");
  const std::string main_cert = authority.Sign(main["csr"]["text"]);
  // No key is passed; the panel finds the one that MakeKeyAndCsr left in its store.
  const auto installed =
      account.Uapi({"SSL", "install_ssl", "domain=main.test", "cert=" + util::FormEncode(main_cert)});
  auto hosts = account.Uapi({"SSL", "installed_hosts"});
  ASSERT_EQ(hosts.size(), 1u);
  EXPECT_EQ(hosts[0]["servername"], "main.test");
  EXPECT_EQ(hosts[0]["docroot"], account.Home() + "/public_html");
  EXPECT_EQ(hosts[0]["domains"], nlohmann::json({"main.test", "parked.test"}));
  // Each domain is followed by its www form, so the two domains above give four names, in the same
  // order.
  EXPECT_EQ(hosts[0]["fqdns"], nlohmann::json({"main.test", "www.main.test", "parked.test", "www.parked.test"}));
  EXPECT_EQ(hosts[0]["certificate_text"], main_cert);
  EXPECT_EQ(hosts[0]["ip"], "127.0.0.1");
  EXPECT_EQ(hosts[0]["is_primary_on_ip"], 1);
  // The first website on the address is the primary one and needs no SNI. The second one,
  // installed further down, has both flags the other way round.
  EXPECT_EQ(hosts[0]["needs_sni"], 0);
  EXPECT_EQ(hosts[0]["mail_sni_status"], 0);
  // The listing's certificate is the per-domain one with the automatic-certificate members.
  nlohmann::json listed = hosts[0]["certificate"];
  EXPECT_EQ(listed["is_autossl"], 0);
  // listed is a copy, so hosts keeps the members erased here. What remains must equal the
  // per-domain record member for member, so a member added to only one of the two answers fails
  // the comparison.
  for (const char* name : {"auto_ssl_provider", "auto_ssl_provider_display_name", "is_autossl"}) listed.erase(name);
  EXPECT_EQ(listed, account.Uapi({"SSL", "installed_host", "domain=main.test"})["certificate"]);
  EXPECT_EQ(listed["id"], installed["cert_id"]);
  const auto alias = account.Uapi({"SSL", "installed_host", "domain=parked.test"});
  // Asking for the parked name leads to the website that answers for it, so host differs from the
  // domain in the question.
  EXPECT_EQ(alias["host"], "main.test");
  EXPECT_EQ(alias["certificate"]["id"], installed["cert_id"]);

  const auto parked = account.MakeKeyAndCsr("parked.test");
  // This installation moves parked.test out of the main website's entry and into one of its own,
  // so the listing grows from one to two and main.test stands alone.
  account.Uapi(
      {"SSL", "install_ssl", "domain=parked.test", "cert=" + util::FormEncode(authority.Sign(parked["csr"]["text"]))});
  hosts = account.Uapi({"SSL", "installed_hosts"});
  ASSERT_EQ(hosts.size(), 2u);
  EXPECT_EQ(hosts[0]["domains"], nlohmann::json({"main.test"}));
  EXPECT_EQ(hosts[1]["servername"], "parked.test");
  EXPECT_EQ(hosts[1]["certificate"]["modulus"], parked["key"]["modulus"]);
  EXPECT_EQ(hosts[1]["is_primary_on_ip"], 0);
  EXPECT_EQ(hosts[1]["needs_sni"], 1);
}

// Three separate features share this account: API tokens, saving files below the home directory,
// and the failures file that makes chosen calls fail.
TEST(PanelSimToolTest, TokensFilesAndFailureHook) {
  PanelAccount account;

  // Revoking is idempotent: 1 whether or not the token existed.
  const auto revoke_missing = account.Tool("uapi", {"Tokens", "revoke", "name=keelcert-agent"});
  EXPECT_EQ(revoke_missing["result"]["status"], 1);
  EXPECT_EQ(revoke_missing["result"]["data"], 1);
  auto created = account.Uapi({"Tokens", "create_full_access", "name=keelcert-agent"});
  const std::string token = created["token"];
  // regex_match has to cover the whole string, so the token is exactly 32 capitals and digits.
  EXPECT_TRUE(std::regex_match(token, std::regex("[A-Z0-9]{32}"))) << token;
  EXPECT_TRUE(created["create_time"].is_number_integer());
  // A name can be taken only once. The second creation is refused, and the listing below still
  // shows the first token's creation time.
  const auto again = account.Tool("uapi", {"Tokens", "create_full_access", "name=keelcert-agent"});
  EXPECT_EQ(again["result"]["status"], 0);
  EXPECT_NE(again["result"]["errors"][0].get<std::string>().find("already exists"), std::string::npos);
  // The whole list is compared, so an extra member would fail too; in particular, the token's
  // value is not listed.
  EXPECT_EQ(account.Uapi({"Tokens", "list"}), nlohmann::json::array({{{"create_time", created["create_time"]},
                                                                      {"expires_at", nullptr},
                                                                      {"features", nlohmann::json::array()},
                                                                      {"has_full_access", 1},
                                                                      {"name", "keelcert-agent"},
                                                                      {"readonly", 0}}}));
  EXPECT_EQ(account.Uapi({"Tokens", "revoke", "name=keelcert-agent"}), 1);
  EXPECT_EQ(account.Uapi({"Tokens", "list"}), nlohmann::json::array());

  const std::string dir = account.Home() + "/public_html/.well-known/pki-validation";
  std::filesystem::create_directories(dir);
  // The content is passed unencoded. It has no plus or percent sign, so form decoding would leave
  // it as it is, line break included.
  const auto saved =
      account.Uapi({"Fileman", "save_file_content", "dir=" + dir, "file=abc.txt", "content=first line\nsecond"});
  EXPECT_EQ(saved["path"], dir + "/abc.txt");
  EXPECT_EQ(ReadFile(dir + "/abc.txt"), "first line\nsecond");
  TempDir outside;
  const auto escaped =
      account.Tool("uapi", {"Fileman", "save_file_content", "dir=" + outside.path(), "file=x.txt", "content=no"});
  EXPECT_EQ(escaped["result"]["status"], 0);
  // The status alone would not show a file written before the refusal, so the directory is checked
  // as well.
  EXPECT_FALSE(std::filesystem::exists(outside / "x.txt"));

  // Each line names one call as Module::function. The named calls fail in either API, and
  // list_keys, which is not named, keeps working.
  WriteFile(account.State() + "/failures", "SSL::list_certs\nCron::listcron\n");
  EXPECT_EQ(account.Tool("uapi", {"SSL", "list_certs"})["result"]["status"], 0);
  // A cpapi2 failure looks different from a uapi one: event.result is 0 and the text is in error,
  // with no status or errors list.
  const auto failed = account.Tool("cpapi2", {"Cron", "listcron"})["cpanelresult"];
  EXPECT_EQ(failed["event"]["result"], 0);
  EXPECT_FALSE(failed["error"].get<std::string>().empty());
  EXPECT_EQ(account.Tool("uapi", {"SSL", "list_keys"})["result"]["status"], 1);
  // Injected failures are logged as well, with the transport, here cli, in front of the call's
  // name.
  EXPECT_NE(ReadFile(account.State() + "/calls.log").find(" cli Cron::listcron failed"), std::string::npos);
}

// The cron calls and the crontab program edit one table. Jobs are numbered among the jobs
// (count, commandnumber: what remove_line's line= takes) and keyed by a 32-digit text key
// (what linekey= takes); add_line answers either form of key.
TEST(PanelSimToolTest, CronJobsAreNumberedAndKeyedInTheOneTable) {
  PanelAccount account;
  // Strips the cpanelresult envelope that wraps each cpapi2 answer. It holds account by reference,
  // so it must not outlive the test body.
  const auto cron = [&account](const std::vector<std::string>& args) {
    return account.Tool("cpapi2", args)["cpanelresult"];
  };
  WriteFile(account.Path("crontab.txt"), "# mine\nMAILTO=\"\"\n15 2 * * * /usr/bin/backup\n");
  // The values are form-encoded: %2A stands for an asterisk, %2F for a slash and the plus for a
  // space, so the command is stored as "/opt/tool cron".
  auto second = cron({"Cron", "add_line", "minute=30", "hour=%2A", "day=%2A", "month=%2A", "weekday=%2A",
                      "command=%2Fopt%2Ftool+cron"});
  EXPECT_EQ(second["event"]["result"], 1);
  EXPECT_EQ(second["apiversion"], 2);
  // Here the key is the job's number, 2, although the job is on the table's fourth line.
  EXPECT_EQ(second["data"]["linekey"], 2);
  EXPECT_EQ(second["data"]["statusmsg"], "crontab installed");
  auto third = cron(
      {"Cron", "add_line", "minute=5", "hour=1", "day=%2A", "month=%2A", "weekday=1", "command=%2Fopt%2Ftool+weekly"});
  // This answer carries the text form of the key, which is later compared with the key listcron
  // gives for the same job.
  ASSERT_TRUE(third["data"]["linekey"].is_string()) << third.dump();
  EXPECT_EQ(ReadFile(account.Path("crontab.txt")),
            "# mine\nMAILTO=\"\"\n15 2 * * * /usr/bin/backup\n30 * * * * /opt/tool cron\n5 1 * * 1 /opt/tool weekly\n");

  auto listed = cron({"Cron", "listcron"});
  EXPECT_EQ(listed["event"]["result"], 1);
  ASSERT_EQ(listed["data"].size(), 3u);
  std::set<std::string> keys;
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& job = listed["data"][i];
    EXPECT_EQ(job["count"], i + 1);
    EXPECT_EQ(job["commandnumber"], i + 1);
    EXPECT_TRUE(std::regex_match(job["linekey"].get<std::string>(), std::regex("[0-9a-f]{32}"))) << job.dump();
    keys.insert(job["linekey"]);
  }
  // A set drops duplicates, so three entries mean three different keys.
  EXPECT_EQ(keys.size(), 3u);
  // A copy, from which the key and both numbers are erased. What is left must be exactly the five
  // time fields and the command, all as text.
  nlohmann::json job = listed["data"][1];
  for (const char* name : {"linekey", "count", "commandnumber"}) job.erase(name);
  EXPECT_EQ(job, nlohmann::json({{"minute", "30"},
                                 {"hour", "*"},
                                 {"day", "*"},
                                 {"month", "*"},
                                 {"weekday", "*"},
                                 {"command", "/opt/tool cron"}}));
  EXPECT_EQ(listed["data"][2]["linekey"], third["data"]["linekey"]);
  // Listing twice gives the same keys: they come from the table, not from the call.
  EXPECT_EQ(cron({"Cron", "listcron"})["data"], listed["data"]);

  // line= is the job's number, not the table's line number.
  EXPECT_EQ(cron({"Cron", "remove_line", "line=2"})["event"]["result"], 1);
  // The fourth line is gone. Had 2 meant the table's line number, the MAILTO line would have been
  // removed instead.
  EXPECT_EQ(ReadFile(account.Path("crontab.txt")),
            "# mine\nMAILTO=\"\"\n15 2 * * * /usr/bin/backup\n5 1 * * 1 /opt/tool weekly\n");
  // The numbers move up after a removal: the weekly job was 3 and is now 2, so the list is read
  // again before the next step.
  listed = cron({"Cron", "listcron"});
  ASSERT_EQ(listed["data"].size(), 2u);
  EXPECT_EQ(listed["data"][1]["count"], 2);
  EXPECT_EQ(
      cron({"Cron", "remove_line", "linekey=" + listed["data"][1]["linekey"].get<std::string>()})["event"]["result"],
      1);
  EXPECT_EQ(ReadFile(account.Path("crontab.txt")), "# mine\nMAILTO=\"\"\n15 2 * * * /usr/bin/backup\n");

  // With one job left, 0 and 2 lie just outside the valid numbers, x is no number, and the last
  // call names no job at all.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"Cron", "remove_line", "line=0"},
                                             {"Cron", "remove_line", "line=2"},
                                             {"Cron", "remove_line", "line=x"},
                                             {"Cron", "remove_line", "linekey=" + std::string(32, '0')},
                                             {"Cron", "remove_line"}}) {
    auto refused = cron(args);
    // The last argument tells the cases apart in a failure message; for the call without a job it
    // is the function's name.
    EXPECT_EQ(refused["event"]["result"], 0) << args.back();
    EXPECT_FALSE(refused["error"].get<std::string>().empty()) << args.back();
  }
  EXPECT_EQ(ReadFile(account.Path("crontab.txt")), "# mine\nMAILTO=\"\"\n15 2 * * * /usr/bin/backup\n");
}

TEST(PanelSimToolTimesTest, EachToolRunAppendsItsWallAndCpuTime) {
  PanelAccount account;
  const std::string times = account.Path("times");
  {
    // The variable is set for the two runs in this block only. The run after it must leave no
    // line, which is why two are expected and not three.
    ScopedEnv env("PANEL_SIM_TIMES", times);
    account.Uapi({"SSL", "list_keys"});
    account.Tool("cpapi2", {"Cron", "listcron"});
  }
  account.Uapi({"SSL", "list_certs"});
  std::istringstream lines(ReadFile(times));
  int runs = 0;
  long long wall = -1;
  long long cpu = -1;
  // Reads a pair of numbers per run and stops when a read fails. The eof check below tells the end
  // of the file from text that is not a number.
  while (lines >> wall >> cpu) {
    ++runs;
    EXPECT_GT(wall, 0);
    EXPECT_GT(cpu, 0);
  }
  EXPECT_TRUE(lines.eof()) << ReadFile(times);
  EXPECT_EQ(runs, 2);
}

// Runs the simulator as a server on the account that the tests also change through the tools, with
// an install hook that logs its arguments.
class PanelSimServerTest : public ::testing::Test {
 protected:
  PanelSimServerTest() {
    // The members are built before this body runs, so server_ already has the hook's path; the
    // script only has to exist by the first installation. Each run appends its arguments as one
    // line, which lets HookLog count runs by line breaks.
    WriteFile(account_.Path("hook.sh"), "#!/bin/sh\necho \"$@\" >> '" + account_.Path("hook.log") + "'\n");
    std::filesystem::permissions(account_.Path("hook.sh"), std::filesystem::perms::owner_all);
  }

  // Opens a new connection for each request. The result is empty when no answer arrived, so
  // callers assert it before reading a status or body.
  httplib::Result Get(const std::string& path, const std::string& authorization) {
    httplib::SSLClient client(server_.Host(), server_.Port());
    // The tests look at the panel's answers, not at the certificate the server presents, so that
    // certificate is not verified.
    client.enable_server_certificate_verification(false);
    client.set_url_encode(false);  // the agent's URLs arrive encoded already
    return client.Get(path,
                      authorization.empty() ? httplib::Headers{} : httplib::Headers{{"Authorization", authorization}});
  }

  // Waits a bounded time for the install hook to have run `lines` times.
  std::string HookLog(std::size_t lines) {
    // Up to 100 tries 50 ms apart give about five seconds. Only line breaks are counted, so a line
    // still being written does not count as a run. When time runs out the log is returned as it
    // is, and the caller's checks report what is missing.
    for (int i = 0; i < 100; ++i) {
      const std::string log = ReadFile(account_.Path("hook.log"));
      if (static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n')) >= lines) return log;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return ReadFile(account_.Path("hook.log"));
  }

  // Declared before server_, whose arguments come from it. Members are destroyed in reverse order,
  // so the server goes first and the account's files outlast it.
  PanelAccount account_;
  TempDir ca_dir_;
  // Port 0 lets the system pick a free port, so Get asks server_ for the real one.
  SimProcess server_{{PANEL_SIM_BIN, "serve", "--state", account_.State(), "--listen", "127.0.0.1:0", "--install-hook",
                      account_.Path("hook.sh")},
                     account_.Path("ready")};
};

// Over HTTPS a uapi answer has status and data at the top level, without the result envelope the
// tool prints. The token is made by the tool while the server is running, so the server has to
// find it in the shared state.
TEST_F(PanelSimServerTest, AnswersWithBareResultsForTokenOrPasswordOnly) {
  const std::string token = account_.Uapi({"Tokens", "create_full_access", "name=keelcert-agent"})["token"];
  const std::string path = "/execute/DomainInfo/single_domain_data?domain=" + util::FormEncode("sub.main.test");
  // Both halves of a credential count: one case has the right user with a token of the right shape
  // but the wrong value, another the right token under a different user.
  const struct {
    std::string Authorization;
    int Status;
  } cases[] = {
      {"", 401},
      {"cpanel simuser:" + token, 200},
      {"cpanel simuser:" + std::string(32, 'A'), 401},
      {"cpanel otheruser:" + token, 401},
      {"Basic " + util::Base64Encode("simuser:s3cret"), 200},
      {"Basic " + util::Base64Encode("simuser:wrong"), 401},
  };
  for (const auto& c : cases) {
    auto res = Get(path, c.Authorization);
    ASSERT_TRUE(res) << c.Authorization;
    EXPECT_EQ(res->status, c.Status) << c.Authorization;
    // Only accepted requests carry the data checked below.
    if (c.Status != 200) continue;
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
    const auto body = nlohmann::json::parse(res->body);
    EXPECT_FALSE(body.contains("result"));
    EXPECT_EQ(body["status"], 1);
    EXPECT_EQ(body["data"]["documentroot"], account_.Home() + "/public_html/sub");
  }

  // The same add_line call as from the tool, with module, function and arguments in the query.
  // This route keeps the cpanelresult envelope, and the job lands in the same crontab file.
  const auto cron =
      Get("/json-api/cpanel?cpanel_jsonapi_user=simuser&cpanel_jsonapi_apiversion=2&"
          "cpanel_jsonapi_module=Cron&cpanel_jsonapi_func=add_line&minute=30&hour=%2A&day=%2A&"
          "month=%2A&weekday=%2A&command=%2Fopt%2Ftool+cron",
          "cpanel simuser:" + token);
  ASSERT_TRUE(cron);
  EXPECT_EQ(nlohmann::json::parse(cron->body)["cpanelresult"]["event"]["result"], 1);
  EXPECT_EQ(ReadFile(account_.Path("crontab.txt")), "30 * * * * /opt/tool cron\n");
}

// Installs once over HTTPS and once through the tool, and checks that the server runs the hook for
// both.
TEST_F(PanelSimServerTest, InstallationsOverBothTransportsReachTheHook) {
  const std::string auth =
      "cpanel simuser:" + account_.Uapi({"Tokens", "create_full_access", "name=t"})["token"].get<std::string>();
  TestAuthority authority(ca_dir_);

  // Over HTTPS every value is form-encoded, the domain list included; the hook has run by the time the answer arrives.
  const auto key = account_.Uapi({"SSL", "generate_key"});
  // The key was generated by the tool, and the server finds it by id.
  auto csr = Get("/execute/SSL/generate_csr?key_id=" + util::FormEncode(key["id"].get<std::string>()) +
                     "&domains=" + util::FormEncode("main.test") +
                     "&countryName=US&localityName=San+Francisco&organizationName=Some+Fake+Inc&"
                     "stateOrProvinceName=California",
                 auth);
  ASSERT_TRUE(csr);
  const std::string cert = authority.Sign(nlohmann::json::parse(csr->body)["data"]["text"]);
  auto install = Get("/execute/SSL/install_ssl?domain=" + util::FormEncode("main.test") +
                         "&cert=" + util::FormEncode(cert) + "&cabundle=" + util::FormEncode(authority.Pem()) +
                         "&key=" + util::FormEncode(key["text"].get<std::string>()),
                     auth);
  ASSERT_TRUE(install);
  EXPECT_EQ(nlohmann::json::parse(install->body)["status"], 1) << install->body;
  // The hook receives the domain, the paths of certificate, key and chain, and the document root,
  // in that order.
  const std::string main_line = "main.test " + account_.State() + "/installed/main.test/certificate.pem " +
                                account_.State() + "/installed/main.test/key.pem " + account_.State() +
                                "/installed/main.test/cabundle.pem " + account_.Home() + "/public_html\n";
  // Read at once and compared whole, so a hook that ran late or twice would fail here.
  EXPECT_EQ(ReadFile(account_.Path("hook.log")), main_line);

  // The tools only record; the server picks the installation up on its own.
  const auto request = account_.MakeKeyAndCsr("addon.test");
  account_.Uapi({"SSL", "install_ssl", "domain=addon.test",
                 "cert=" + util::FormEncode(authority.Sign(request["csr"]["text"])),
                 "cabundle=", "key=" + util::FormEncode(request["key"]["text"].get<std::string>())});
  // The tool's answer does not wait for the hook, so the second line has to be polled for.
  const std::string log = HookLog(2);
  EXPECT_EQ(log.substr(0, main_line.size()), main_line);
  // The leading line break makes sure addon.test starts the second line.
  EXPECT_NE(log.find("\naddon.test " + account_.State() + "/installed/addon.test/certificate.pem"), std::string::npos)
      << log;
}

}  // namespace
}  // namespace testing_support
