#include "adapters/control_panel/cpanel/uapi/calls.hpp"

#include <gtest/gtest.h>

namespace adapters::control_panel::cpanel::uapi {
namespace {

using Params = std::vector<std::string>;

void ExpectCall(const Call& call, UAPIVersion version, const char* module, const char* function, const Params& params) {
  EXPECT_EQ(call.Version, version);
  EXPECT_EQ(call.Module, module);
  EXPECT_EQ(call.Function, function);
  EXPECT_EQ(call.Params, params);
}

TEST(Calls, SigningRequestNamesItsKeyFirst) {
  const Params domains{"a.example", "b.example"};
  ExpectCall(calls::GenerateCertificateSigningRequest(domains, "k 1", "NL", "Den Haag", "A&B", "ZH"), kUAPI, "SSL",
             "generate_csr",
             {"key_id=k+1", "domains=a.example%2Cb.example", "countryName=NL", "localityName=Den+Haag",
              "organizationName=A%26B", "stateOrProvinceName=ZH"});
  EXPECT_EQ(calls::GenerateCertificateSigningRequest({}, "", "", "", "", "").Params.at(1), "domains=");
}

// A transport reads an argument back decoded, and only one of exactly that name.
TEST(Calls, ArgumentsReadBackDecodedByTheirWholeName) {
  Call call = calls::InstallSSLOnDomain("a b", "c+d", "k%", "");
  call.Params.insert(call.Params.begin(), "keys=other");
  EXPECT_EQ(calls::Argument(call, "domain"), "a b");
  EXPECT_EQ(calls::Argument(call, "cert"), "c+d");
  EXPECT_EQ(calls::Argument(call, "cabundle"), "");
  EXPECT_EQ(calls::Argument(call, "key"), "k%");
  EXPECT_EQ(calls::Argument(call, "ke"), std::nullopt);
  calls::DropArgument(call, "key");
  EXPECT_EQ(call.Params, (Params{"keys=other", "domain=a+b", "cert=c%2Bd", "cabundle="}));
}

TEST(Calls, EveryValueIsFormEncoded) {
  const std::string pem = "-----BEGIN X-----\nAB+/=\n";
  const std::string pem_encoded = "-----BEGIN+X-----%0AAB%2B%2F%3D%0A";
  ExpectCall(calls::InstallSSLOnDomain("a b", pem, pem, pem), kUAPI, "SSL", "install_ssl",
             {"domain=a+b", "cert=" + pem_encoded, "cabundle=" + pem_encoded, "key=" + pem_encoded});
  ExpectCall(calls::DomainInfo("a&b"), kUAPI, "DomainInfo", "single_domain_data", {"domain=a%26b"});
  ExpectCall(calls::CurrentlyInstalledOnDomainCertificate("a&b"), kUAPI, "SSL", "installed_host", {"domain=a%26b"});
  ExpectCall(calls::SaveFileContent("f%41.txt", "x+y\n", "/h/.well-known"), kUAPI, "Fileman", "save_file_content",
             {"dir=%2Fh%2F.well-known", "file=f%2541.txt", "content=x%2By%0A"});
}

TEST(Calls, CronCallsGoThroughCpapi2) {
  records::CronJob job = *records::NewJob("30 * * * *", "/opt/tool cron");
  const Params expression{"minute=30", "hour=%2A", "day=%2A", "month=%2A", "weekday=%2A", "command=%2Fopt%2Ftool+cron"};
  ExpectCall(calls::AddJob(job), kCPAPI2, "Cron", "add_line", expression);
  ExpectCall(calls::RemoveJob(job), kCPAPI2, "Cron", "remove_line", {"line=0"});
  job.LineKey = "c5e242023f60e1bd37110687338e9e8d";
  job.Line = 12;
  ExpectCall(calls::RemoveJob(job), kCPAPI2, "Cron", "remove_line", {"line=12"});
  ExpectCall(calls::ListJobs(), kCPAPI2, "Cron", "listcron", {});
}

TEST(Calls, FixedCallsAndSecretReplies) {
  ExpectCall(calls::ListAllDomains(), kUAPI, "DomainInfo", "list_domains", {});
  ExpectCall(calls::GeneratePrivateKey(), kUAPI, "SSL", "generate_key", {});
  ExpectCall(calls::GetUserInformation(), kUAPI, "Variables", "get_user_information", {});
  ExpectCall(calls::ListSSLPrivateKeys(), kUAPI, "SSL", "list_keys", {});
  ExpectCall(calls::GetSSLCertificates(), kUAPI, "SSL", "list_certs", {});
  ExpectCall(calls::RevokeApiToken(), kUAPI, "Tokens", "revoke", {"name=keelcert-agent"});
  ExpectCall(calls::CreateApiToken(), kUAPI, "Tokens", "create_full_access", {"name=keelcert-agent"});

  EXPECT_TRUE(RepliesWithSecret("SSL", "generate_key"));
  EXPECT_TRUE(RepliesWithSecret("Tokens", "create_full_access"));
  EXPECT_TRUE(RepliesWithSecret("ssl", "GENERATE_KEY"));
  EXPECT_FALSE(RepliesWithSecret("SSL", "list_keys"));
  EXPECT_FALSE(RepliesWithSecret("Tokens", "revoke"));
}

}  // namespace
}  // namespace adapters::control_panel::cpanel::uapi
