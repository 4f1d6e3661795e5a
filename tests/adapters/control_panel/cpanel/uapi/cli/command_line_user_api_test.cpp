#include "adapters/control_panel/cpanel/uapi/cli/command_line_user_api.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "adapters/control_panel/cpanel/uapi/records/envelopes.hpp"
#include "support/temp_dir.hpp"
#include "util/form_encoding.hpp"
#include "util/logger.hpp"
#include "util/subprocess.hpp"

namespace adapters::control_panel::cpanel::uapi::cli {
namespace {

using testing_support::ReadFile;
using testing_support::WriteFile;
using Args = std::vector<std::string>;

// The fake tool: records its argument vector and standard input, then plays the reply
// scripted for "<module>.<function>" (files .out, .err, .code), or floods its output
// (.flood), or waits on a child that holds its output open (.sleep).
constexpr const char* kFakeTool = R"sh(#!/bin/sh
d='@DIR@'
n=$(cat "$d/count" 2>/dev/null || echo 0)
n=$((n + 1))
echo "$n" > "$d/count"
printf '%s\0' "$0" "$@" > "$d/call.$n"
cat > "$d/stdin.$n"
k="$d/$2.$3"
[ -f "$k.flood" ] && exec yes
if [ -f "$k.sleep" ]; then
  sleep 30 &
  echo $! > "$d/sleeper"
  wait
fi
[ -f "$k.err" ] && cat "$k.err" >&2
[ -f "$k.out" ] && cat "$k.out"
[ -f "$k.code" ] && exit "$(cat "$k.code")"
exit 0
)sh";

std::string Uapi(const std::string& result) {
  return R"({"apiversion":3,"module":"M","func":"f","result":)" + result + "}";
}

std::string Cpapi2(const std::string& inner) { return R"({"cpanelresult":)" + inner + "}"; }

class CommandLineUserAPITest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string script = kFakeTool;
    script.replace(script.find("@DIR@"), 5, dir_.path());
    for (const char* tool : {"uapi", "cpapi2"}) {
      WriteFile(dir_ / tool, script);
      ::chmod((dir_ / tool).c_str(), 0755);
    }
    util::GlobalLogger().SetLevel(util::Level::Debug);
    util::GlobalLogger().AddFileHook(log_.path() + "/debug.log");
  }

  void TearDown() override {
    util::GlobalLogger().AddFileHook("");
    util::GlobalLogger().SetLevel(util::Level::Info);
  }

  void Reply(const std::string& call, const std::string& out, const std::string& err = "", int code = 0) {
    WriteFile(dir_ / (call + ".out"), out);
    if (!err.empty()) WriteFile(dir_ / (call + ".err"), err);
    if (code != 0) WriteFile(dir_ / (call + ".code"), std::to_string(code));
  }

  int CallCount() const {
    const std::string count = ReadFile(dir_ / "count");
    return count.empty() ? 0 : std::stoi(count);
  }

  // The argument vector of the n-th call (1-based), the tool's path first.
  Args CallArgs(int n) const {
    const std::string recorded = ReadFile(dir_ / ("call." + std::to_string(n)));
    Args args;
    for (std::size_t start = 0, end; (end = recorded.find('\0', start)) != std::string::npos; start = end + 1) {
      args.push_back(recorded.substr(start, end - start));
    }
    return args;
  }

  std::string Log() const { return ReadFile(log_.path() + "/debug.log"); }

  // Whether the child that a sleeping tool started is gone (or only waits to be reaped).
  bool SleeperGone() const {
    const std::string sleeper = ReadFile(dir_ / "sleeper");
    if (sleeper.empty()) return false;
    for (int i = 0; i < 100; ++i) {
      const std::string stat = ReadFile("/proc/" + sleeper.substr(0, sleeper.find('\n')) + "/stat");
      if (stat.empty() || stat.find(") Z ") != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  testing_support::TempDir dir_;
  testing_support::TempDir log_;
  CommandLineUserAPI api_{dir_ / "cpapi2", dir_ / "uapi"};
  util::CancelToken never_;
};

TEST_F(CommandLineUserAPITest, SendsEveryValueEncodedWithEmptyInput) {
  Reply("SSL.generate_csr", Uapi(R"({"status":1,"data":{"text":"CSR","id":"r1"}})"));
  auto csr = api_.GenerateCertificateSigningRequest(never_, {"a.example", "b.example"}, "key 1", "NL", "Den Haag",
                                                    "A\nB", "ZH");
  ASSERT_TRUE(csr) << csr.error().text();
  EXPECT_EQ(csr->CertificateText, "CSR");
  EXPECT_EQ(CallArgs(1), (Args{dir_ / "uapi", "--output=json", "SSL", "generate_csr", "domains=a.example%2Cb.example",
                               "countryName=NL", "localityName=Den+Haag", "organizationName=A%0AB",
                               "stateOrProvinceName=ZH", "key_id=key+1"}));
  EXPECT_EQ(ReadFile(dir_ / "stdin.1"), "");

  Reply("Cron.add_line", Cpapi2(R"({"event":{"result":1}})"));
  Reply("Cron.remove_line", Cpapi2(R"({"event":{"result":1}})"));
  const records::CronJob job = *records::NewJob("30 * * * *", "/opt/tool cron");
  ASSERT_TRUE(api_.AddJob(never_, job));
  EXPECT_EQ(CallArgs(2), (Args{dir_ / "cpapi2", "--output=json", "Cron", "add_line", "minute=30", "hour=%2A", "day=%2A",
                               "month=%2A", "weekday=%2A", "command=%2Fopt%2Ftool+cron"}));
  ASSERT_TRUE(api_.RemoveJob(never_, job));
  EXPECT_EQ(CallArgs(3), (Args{dir_ / "cpapi2", "--output=json", "Cron", "remove_line", "line=0"}));

  Reply("Fileman.save_file_content", Uapi(R"({"status":1,"data":{"path":"/x"}})"));
  const std::string target = dir_ / "root/.well-known/pki-validation";
  auto saved = api_.SaveFileContent(never_, "v.txt", "token body\n", target);
  ASSERT_TRUE(saved) << saved.error().text();
  EXPECT_EQ(
      testing_support::Mode(target), 0755u & ~[] {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return static_cast<unsigned>(mask);
      }());
  EXPECT_EQ(CallArgs(4), (Args{dir_ / "uapi", "--output=json", "Fileman", "save_file_content",
                               "dir=" + util::FormEncode(target), "file=v.txt", "content=token+body%0A"}));
}

TEST_F(CommandLineUserAPITest, ToolFailuresAndEnvelopeFailures) {
  struct Case {
    const char* name;
    std::string out;
    std::string err;
    int code;
    std::string expected;
  } cases[] = {
      {"exit 1 with a valid envelope", Uapi(R"({"status":1,"data":[]})"), "boom", 1,
       "failed to execute UAPI command: exit status 1, stderr: boom"},
      {"empty output", "", "", 0, "failed to parse UAPI response: "},
      {"trailing text", Uapi(R"({"status":1,"data":[]})") + " more", "", 0, "failed to parse UAPI response: "},
      {"status 0 with two errors", Uapi(R"({"status":0,"errors":["A","B"]})"), "", 0, "UAPI command failed: [A B]"},
      {"status 0 without errors", Uapi(R"({"status":0})"), "", 0, "UAPI command failed: []"},
      {"warnings object", Uapi(R"({"status":1,"data":[],"warnings":{"w":1}})"), "", 0,
       "failed to parse UAPI response: json: member \"warnings\": expected a list of texts, found an object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reply("SSL.list_keys", c.out, c.err, c.code);
    auto keys = api_.ListSSLPrivateKeys(never_);
    ASSERT_FALSE(keys);
    EXPECT_EQ(keys.error().text().substr(0, c.expected.size()), c.expected) << keys.error().text();
    std::filesystem::remove(dir_ / "SSL.list_keys.err");
    std::filesystem::remove(dir_ / "SSL.list_keys.code");
  }
  EXPECT_NE(Log().find("API command failed: exit status 1 stderr: boom stdout: {"), std::string::npos);

  CommandLineUserAPI missing{dir_ / "no-cpapi2", dir_ / "no-uapi"};
  auto domains = missing.ListAllDomains(never_);
  ASSERT_FALSE(domains);
  EXPECT_EQ(domains.error().text(),
            "failed to execute UAPI command: exec " + dir_ / "no-uapi" + ": No such file or directory, stderr: ");
  EXPECT_FALSE(missing.Alive());
}

TEST_F(CommandLineUserAPITest, WarningsOnStandardErrorOrInTheEnvelopeDoNotFailTheCall) {
  Reply("SSL.list_certs",
        Uapi(R"({"status":1,"data":[{"id":"c1","domains":["a.example"],"modulus":null}],"warnings":["w1","w2"]})"),
        "deprecated option");
  auto certs = api_.GetSSLCertificates(never_);
  ASSERT_TRUE(certs) << certs.error().text();
  ASSERT_EQ(certs->size(), 1u);
  EXPECT_EQ(certs->at(0).Id, "c1");
  EXPECT_NE(Log().find("level=warning msg=\"API command stderr: deprecated option\""), std::string::npos);
  EXPECT_NE(Log().find("level=warning msg=\"cPanel SSL list_certs succeeded with warnings: [w1 w2]\""),
            std::string::npos);
  EXPECT_TRUE(api_.Alive());
}

TEST_F(CommandLineUserAPITest, MissingPayloadTextsDependOnTheOperation) {
  const std::string no_data = Uapi(R"({"status":1})");
  Reply("SSL.generate_key", no_data);
  Reply("DomainInfo.list_domains", no_data);
  Reply("SSL.install_ssl", no_data);
  Reply("DomainInfo.single_domain_data", Uapi(R"({"status":1,"data":null})"));
  Reply("Cron.listcron", Cpapi2(R"({"event":{"result":1}})"));

  auto key = api_.GeneratePrivateKey(never_);
  ASSERT_FALSE(key);
  EXPECT_EQ(key.error().text(), "empty data received from UAPI");
  EXPECT_EQ(key.error().Find<records::EmptyData>(), nullptr);

  auto domains = api_.ListAllDomains(never_);
  ASSERT_FALSE(domains);
  EXPECT_NE(domains.error().Find<records::EmptyData>(), nullptr);
  EXPECT_EQ(domains.error().text(), "empty data received from API");
  auto installed = api_.InstallSSLOnDomain(never_, "a.example", "C", "", "B");
  ASSERT_FALSE(installed);
  EXPECT_NE(installed.error().Find<records::EmptyData>(), nullptr);
  auto jobs = api_.ListJobs(never_);
  ASSERT_FALSE(jobs);
  EXPECT_NE(jobs.error().Find<records::EmptyData>(), nullptr);

  auto host = api_.DomainInfo(never_, "a.example");
  ASSERT_TRUE(host) << host.error().text();
  EXPECT_EQ(host->DocumentRoot, "");
}

TEST_F(CommandLineUserAPITest, DecodesPayloads) {
  Reply(
      "DomainInfo.list_domains",
      Uapi(
          R"({"status":1,"data":{"main_domain":"m","addon_domains":["a"],"parked_domains":["p"],"sub_domains":["s"]}})"));
  Reply(
      "Cron.listcron",
      Cpapi2(
          R"({"event":{"result":1},"data":[{"minute":"30","hour":"*","day":"*","month":"*","weekday":"*","linekey":"c5e242023f60e1bd37110687338e9e8d","count":4,"command":"c"}]})"));
  Reply("DomainInfo.single_domain_data", Uapi(R"({"status":1,"data":{"documentroot":["not text"]}})"));

  EXPECT_EQ(*api_.ListAllDomains(never_), (Args{"m", "a", "p", "s"}));
  auto jobs = api_.ListJobs(never_);
  ASSERT_TRUE(jobs) << jobs.error().text();
  ASSERT_EQ(jobs->size(), 1u);
  EXPECT_EQ(jobs->at(0).LineKey, "c5e242023f60e1bd37110687338e9e8d");
  EXPECT_EQ(jobs->at(0).Line, 4);
  EXPECT_EQ(jobs->at(0).String(), "30 * * * * c");
  auto host = api_.DomainInfo(never_, "a.example");
  ASSERT_FALSE(host);
  EXPECT_EQ(host.error().text().rfind("json: member \"documentroot\": expected text, found an array", 0), 0u)
      << host.error().text();
}

TEST_F(CommandLineUserAPITest, Cpapi2FailureWithoutErrorTextIsStillAFailure) {
  Reply("Cron.add_line", Cpapi2(R"({"event":{"result":0}})"));
  auto added = api_.AddJob(never_, *records::NewJob("30 * * * *", "c"));
  ASSERT_FALSE(added);
  EXPECT_EQ(added.error().text(), "API command failed without an error message");

  Reply("Cron.remove_line", Cpapi2(R"({"event":{"result":0},"error":"no such line"})"));
  auto removed = api_.RemoveJob(never_, records::CronJob{});
  ASSERT_FALSE(removed);
  EXPECT_EQ(removed.error().text(), "CPAPI2 command failed: no such line");
}

TEST_F(CommandLineUserAPITest, CreateApiTokenRevokesFirstAndIgnoresTheRevokeOutcome) {
  Reply("Tokens.revoke", Uapi(R"({"status":0,"errors":["no such token"]})"), "", 1);
  Reply("Tokens.create_full_access", Uapi(R"({"status":1,"data":{"token":"NEWTOKEN","create_time":1}})"));
  auto token = api_.CreateApiToken(never_, "OLD");
  ASSERT_TRUE(token) << token.error().text();
  EXPECT_EQ(*token, "NEWTOKEN");
  ASSERT_EQ(CallCount(), 2);
  EXPECT_EQ(CallArgs(1), (Args{dir_ / "uapi", "--output=json", "Tokens", "revoke", "name=keelcert-agent"}));
  EXPECT_EQ(CallArgs(2), (Args{dir_ / "uapi", "--output=json", "Tokens", "create_full_access", "name=keelcert-agent"}));

  Reply("Tokens.create_full_access", Uapi(R"({"status":0,"errors":["denied"]})"));
  auto failed = api_.CreateApiToken(never_, "OLD");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text(), "UAPI command failed: [denied]");
}

TEST_F(CommandLineUserAPITest, RunAPICommandHandsTheWholeEnvelopeToTheCaller) {
  Reply("Email.list_pops", Uapi(R"({"status":1,"data":[1,2]})"));
  records::UAPIResponse response;
  ASSERT_TRUE(api_.RunAPICommand(never_, kUAPI, "Email", "list_pops", {"a=1", "b c"}, &response));
  EXPECT_EQ(response.Result.Data, "[1,2]");
  EXPECT_EQ(CallArgs(1), (Args{dir_ / "uapi", "--output=json", "Email", "list_pops", "a=1", "b c"}));

  Reply("Cron.fetch", Cpapi2(R"({"event":{"result":1},"data":{}})"));
  records::APIV2Result v2;
  ASSERT_TRUE(api_.RunAPICommand(never_, kCPAPI2, "Cron", "fetch", {}, &v2));
  EXPECT_EQ(CallArgs(2).at(0), dir_ / "cpapi2");

  auto unknown = api_.RunAPICommand(never_, 4, "Email", "list_pops", {}, &response);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().text(), "unknown UAPI version: 4");
  auto no_result = api_.RunAPICommand(never_, kUAPI, "Email", "list_pops", {}, nullptr);
  ASSERT_FALSE(no_result);
  EXPECT_EQ(no_result.error().text(), "result cannot be nil");
  EXPECT_EQ(CallCount(), 2);
}

TEST_F(CommandLineUserAPITest, SaveFileContentFailsBeforeCallingWhenTheDirectoryCannotBeMade) {
  WriteFile(dir_ / "plain-file", "");
  auto saved = api_.SaveFileContent(never_, "v.txt", "x", dir_ / "plain-file/sub");
  ASSERT_FALSE(saved);
  EXPECT_EQ(CallCount(), 0);
}

TEST_F(CommandLineUserAPITest, CancellingKillsTheRunningTool) {
  WriteFile(dir_ / "SSL.list_certs.sleep", "");
  auto token = util::CancelToken::WithCancel();
  ASSERT_TRUE(token);
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    token->Cancel();
  });
  const auto start = std::chrono::steady_clock::now();
  auto certs = api_.GetSSLCertificates(*token);
  canceller.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  ASSERT_FALSE(certs);
  EXPECT_EQ(certs.error().text(), "failed to execute UAPI command: signal: killed (cancelled), stderr: ");
  EXPECT_TRUE(SleeperGone());
}

TEST_F(CommandLineUserAPITest, AToolPastItsDeadlineIsKilledWithWhatItStarted) {
  WriteFile(dir_ / "SSL.install_ssl.sleep", "");
  CommandLineUserAPI api{dir_ / "cpapi2", dir_ / "uapi", std::chrono::milliseconds(300)};
  const auto start = std::chrono::steady_clock::now();
  auto installed = api.InstallSSLOnDomain(never_, "a.example", "C", "", "B");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error().text(),
            "failed to execute UAPI command: uapi SSL install_ssl timed out after 0.3 s, stderr: ");
  EXPECT_TRUE(SleeperGone());
}

TEST_F(CommandLineUserAPITest, AToolThatFloodsItsOutputIsKilled) {
  WriteFile(dir_ / "SSL.list_certs.flood", "");
  auto certs = api_.GetSSLCertificates(never_);
  ASSERT_FALSE(certs);
  EXPECT_EQ(certs.error().text(),
            "failed to execute UAPI command: uapi SSL list_certs wrote more than 16 MiB to standard output, stderr: ");
}

// A self-signed certificate and its key made by the openssl command, with the modulus
// written as the panel writes it.
struct KeyPair {
  std::string cert;
  std::string key;
  std::string modulus;
};

KeyPair MakeKeyPair(const testing_support::TempDir& dir) {
  auto made = util::RunProcess({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                                "/CN=a.example", "-keyout", dir / "key.pem", "-out", dir / "cert.pem"});
  EXPECT_TRUE(made && made->ExitCode == 0);
  auto modulus = util::RunProcess({"openssl", "x509", "-noout", "-modulus", "-in", dir / "cert.pem"});
  EXPECT_TRUE(modulus && modulus->Stdout.starts_with("Modulus="));
  std::string hex = modulus->Stdout.substr(8, modulus->Stdout.find('\n') - 8);
  for (char& c : hex) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return {ReadFile(dir / "cert.pem"), ReadFile(dir / "key.pem"), hex};
}

TEST_F(CommandLineUserAPITest, InstallNeverPutsTheKeyOnTheCommandLine) {
  testing_support::TempDir pair_dir;
  const KeyPair pair = MakeKeyPair(pair_dir);
  const std::string keys_reply = Uapi(
      R"({"status":1,"data":[{"id":"other","modulus":"c0ffee"},{"id":"k1","modulus":")" + pair.modulus + R"("}]})");
  Reply("SSL.list_keys", keys_reply);
  Reply("SSL.install_ssl", Uapi(R"({"status":1,"data":{"cert_id":"c9"}})"));
  auto installed = api_.InstallSSLOnDomain(never_, "a.example", pair.cert, pair.key, "CHAIN");
  ASSERT_TRUE(installed) << installed.error().text();
  EXPECT_EQ(installed->CertID, "c9");
  ASSERT_EQ(CallCount(), 2);
  EXPECT_EQ(CallArgs(1), (Args{dir_ / "uapi", "--output=json", "SSL", "list_keys"}));
  EXPECT_EQ(CallArgs(2), (Args{dir_ / "uapi", "--output=json", "SSL", "install_ssl", "domain=a.example",
                               "cert=" + util::FormEncode(pair.cert), "cabundle=CHAIN"}));

  const std::string refused =
      "refusing to pass the private key for a.example to uapi, whose arguments every local user can read: ";
  struct Case {
    const char* name;
    std::string keys;
    std::string cert;
    std::string expected;
  } cases[] = {
      {"no stored key matches", Uapi(R"({"status":1,"data":[{"id":"other","modulus":"c0ffee"}]})"), pair.cert,
       refused + "the panel stores no key matching the certificate"},
      {"an ECDSA key has no modulus", Uapi(R"({"status":1,"data":[{"id":"ec","modulus":""}]})"), pair.cert,
       refused + "the panel stores no key matching the certificate"},
      {"stored keys cannot be listed", Uapi(R"({"status":0,"errors":["denied"]})"), pair.cert,
       refused + "the panel's stored keys cannot be listed: UAPI command failed: [denied]"},
      {"the certificate cannot be read", keys_reply, "CERTTEXT", refused + "the certificate cannot be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reply("SSL.list_keys", c.keys);
    auto failed = api_.InstallSSLOnDomain(never_, "a.example", c.cert, pair.key, "CHAIN");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text(), c.expected);
  }
  for (int n = 1; n <= CallCount(); ++n) {
    SCOPED_TRACE(n);
    if (n != 2) {
      EXPECT_NE(CallArgs(n).at(3), "install_ssl");
    }
    for (const std::string& arg : CallArgs(n)) EXPECT_EQ(arg.find("PRIVATE"), std::string::npos) << arg;
  }
  EXPECT_EQ(Log().find("PRIVATE"), std::string::npos);
}

// An EC key pair, with the public point compressed as cPanel writes it ("ecdsa_public").
KeyPair MakeEcKeyPair(const testing_support::TempDir& dir) {
  auto made = util::RunProcess({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                "-nodes", "-days", "1", "-subj", "/CN=a.example", "-keyout", dir / "key.pem", "-out",
                                dir / "cert.pem"});
  EXPECT_TRUE(made && made->ExitCode == 0);
  auto point = util::RunProcess({"openssl", "ec", "-in", dir / "key.pem", "-pubout", "-conv_form", "compressed",
                                 "-outform", "DER", "-out", dir / "pub.der"});
  EXPECT_TRUE(point && point->ExitCode == 0);
  const std::string der = ReadFile(dir / "pub.der");
  std::string hex;
  for (std::size_t i = der.size() - 33; i < der.size(); ++i)
    hex += fmt::format("{:02X}", static_cast<unsigned char>(der[i]));
  return {ReadFile(dir / "cert.pem"), ReadFile(dir / "key.pem"), hex};
}

TEST_F(CommandLineUserAPITest, AnEcdsaCertificateFindsItsStoredKeyByItsPoint) {
  testing_support::TempDir pair_dir;
  const KeyPair pair = MakeEcKeyPair(pair_dir);
  Reply("SSL.install_ssl", Uapi(R"({"status":1,"data":{"cert_id":"c9"}})"));
  const std::string other = R"({"id":"ec-other","modulus":null,"ecdsa_public":"02aaaa"})";
  Reply("SSL.list_keys", Uapi(R"({"status":1,"data":[{"id":"rsa","modulus":"c0ffee","ecdsa_public":null},)" + other +
                              R"(,{"id":"k1","modulus":null,"ecdsa_public":")" + pair.modulus + R"("}]})"));
  auto installed = api_.InstallSSLOnDomain(never_, "a.example", pair.cert, pair.key, "CHAIN");
  ASSERT_TRUE(installed) << installed.error().text();
  EXPECT_EQ(installed->CertID, "c9");

  Reply("SSL.list_keys", Uapi(R"({"status":1,"data":[)" + other + R"(,{"id":"no-point","modulus":null}]})"));
  auto refused = api_.InstallSSLOnDomain(never_, "a.example", pair.cert, pair.key, "CHAIN");
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().text().find("the panel stores no key matching the certificate"), std::string::npos);
}

// A tool's output and a long argument are clipped in the log, as reply bodies are.
TEST_F(CommandLineUserAPITest, LogLinesAreClipped) {
  const std::string big(1 << 20, 'x');
  Reply("SSL.list_keys", big, big);
  EXPECT_FALSE(api_.ListSSLPrivateKeys(never_));
  Reply("SSL.list_certs", big, big, 1);
  const auto failed = api_.GetSSLCertificates(never_);
  ASSERT_FALSE(failed);
  EXPECT_LT(failed.error().text().size(), 16u << 10);
  Reply("SSL.install_ssl", Uapi(R"({"status":1,"data":{"cert_id":"c9"}})"));
  // One argument may hold at most 128 KiB.
  const auto installed = api_.InstallSSLOnDomain(never_, "a.example", std::string(100 << 10, 'x'), "", "");
  EXPECT_TRUE(installed) << installed.error().text();
  const std::string log = Log();
  EXPECT_LT(log.size(), 64u << 10) << "the log grew by " << log.size() << " bytes";
  EXPECT_NE(log.find("(1048576 bytes)"), std::string::npos);
}

TEST_F(CommandLineUserAPITest, LogNeverHoldsKeysOrTokens) {
  // A key handed to RunAPICommand still reaches the tool, but not the log.
  const std::string key = "-----BEGIN PRIVATE KEY-----\nKEYMATERIAL0123456789\n-----END PRIVATE KEY-----\n";
  Reply("SSL.install_ssl", Uapi(R"({"status":1,"data":{"cert_id":"c9"}})"));
  records::UAPIResponse response;
  ASSERT_TRUE(api_.RunAPICommand(
      never_, kUAPI, "SSL", "install_ssl",
      {"domain=a.example", "cert=CERTTEXT", "cabundle=CHAINTEXT", "key=" + util::FormEncode(key)}, &response));
  EXPECT_EQ(CallArgs(1).back(),
            "key=-----BEGIN+PRIVATE+KEY-----%0AKEYMATERIAL0123456789%0A-----END+PRIVATE+KEY-----%0A");

  // A generated key in a reply that fails, in one that does not parse (the parser would quote
  // it), and a token in the output of a tool that exits non-zero.
  Reply("SSL.generate_key", Uapi(R"({"status":0,"errors":["E"],"data":{"text":"GENERATEDKEY111"}})"));
  EXPECT_FALSE(api_.GeneratePrivateKey(never_));
  Reply("SSL.generate_key", R"({"result":{"status":1,"data":{"text":"GENERATEDKEY222
more"}}})");
  auto malformed = api_.GeneratePrivateKey(never_);
  ASSERT_FALSE(malformed);
  EXPECT_EQ(malformed.error().text().find("GENERATEDKEY222"), std::string::npos) << malformed.error().text();
  Reply("Tokens.create_full_access", Uapi(R"({"status":1,"data":{"token":"TOKEN3333"}})"), "", 2);
  EXPECT_FALSE(api_.CreateApiToken(never_, ""));
  // A tool that echoes a key on standard error, failing or not.
  const std::string echoed = "-----BEGIN PRIVATE KEY-----\nSTDERRKEY4444\n-----END PRIVATE KEY-----\n";
  Reply("SSL.list_keys", Uapi(R"({"status":1,"data":[]})"), echoed, 1);
  const auto echoing = api_.ListSSLPrivateKeys(never_);
  ASSERT_FALSE(echoing);
  EXPECT_EQ(echoing.error().text().find("STDERRKEY"), std::string::npos) << echoing.error().text();
  std::filesystem::remove(dir_ / "SSL.list_keys.code");
  EXPECT_TRUE(api_.ListSSLPrivateKeys(never_));

  const std::string log = Log();
  EXPECT_NE(log.find("Executing UAPI command: " + dir_ / "uapi" +
                     " [--output=json SSL install_ssl domain=a.example cert=CERTTEXT cabundle=CHAINTEXT key=[masked]]"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("API command failed: [masked]"), std::string::npos);
  EXPECT_NE(log.find("Failed to parse UAPI response: [masked]"), std::string::npos);
  EXPECT_NE(log.find("API command failed: exit status 2 stderr:  stdout: [masked]"), std::string::npos);
  for (const char* secret : {"KEYMATERIAL", "GENERATEDKEY", "TOKEN3333", "STDERRKEY"}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
  }
}

}  // namespace
}  // namespace adapters::control_panel::cpanel::uapi::cli
