#pragma once

#include <map>
#include <string>
#include <vector>

#include "adapters/control_panel/cpanel/uapi/user_api.hpp"

namespace fakes {

namespace uapi = adapters::control_panel::cpanel::uapi;

// A cPanel transport that answers from scripted results and records what it was asked.
// `calls` holds the name of every operation in call order; a call sent through Send is
// recorded as "Send <Module> <function>" and answered with the payload text scripted under
// "<Module> <function>".
class FakeUserAPI : public uapi::UserAPI {
 public:
  struct CsrRequest {
    std::vector<std::string> domains;
    std::string keyId, country, locality, organization, state;
  };
  struct Installation {
    std::string domain, certificate, key, chain;
  };
  struct SavedFile {
    std::string filename, content, targetDir;
  };

  // Scripted results.
  bool alive = true;
  uapi::Transport kind = uapi::Transport::Web;
  std::map<std::string, util::Result<std::string>> payloads;
  util::Result<std::string> token = std::string("new-api-token");
  util::Result<std::vector<std::string>> domains = std::vector<std::string>{};
  util::Result<uapi::records::CertificateDetails> installed = uapi::records::CertificateDetails{};
  util::Result<uapi::records::VirtualHost> virtualHost = uapi::records::VirtualHost{};
  // The two listings fail until scripted, so the panel falls back to its per-domain calls.
  util::Result<uapi::records::DomainsInfo> domainsData = util::Fail("fake UserAPI.DomainsData: not scripted");
  util::Result<std::vector<uapi::records::InstalledHost>> installedHosts =
      util::Fail("fake UserAPI.ListInstalledHosts: not scripted");
  util::Result<uapi::records::CertificateRequest> csr = uapi::records::CertificateRequest{};
  util::Result<uapi::records::PrivateKey> generatedKey = uapi::records::PrivateKey{};
  util::Result<std::vector<uapi::records::PrivateKey>> storedKeys = std::vector<uapi::records::PrivateKey>{};
  util::Result<uapi::records::SSLInstallationResult> installation = uapi::records::SSLInstallationResult{};
  util::Result<std::vector<uapi::records::CronJob>> jobs = std::vector<uapi::records::CronJob>{};
  util::Status addJobResult{};
  util::Status removeJobResult{};
  util::Result<uapi::records::ModifiedFileInfo> saveResult = uapi::records::ModifiedFileInfo{};

  // What was asked.
  std::vector<std::string> calls;
  std::vector<uapi::Call> sent;
  std::vector<std::string> tokenCredentials;
  std::vector<CsrRequest> csrRequests;
  std::vector<Installation> installations;
  std::vector<SavedFile> savedFiles;
  std::vector<uapi::records::CronJob> addedJobs;
  std::vector<uapi::records::CronJob> removedJobs;

  util::Status Send(const util::CancelToken&, const uapi::Call& call, const uapi::PayloadSink& payload) override {
    const std::string name = call.Module + " " + call.Function;
    calls.push_back("Send " + name);
    sent.push_back(call);
    auto scripted = payloads.find(name);
    if (scripted == payloads.end()) return util::Fail("fake UserAPI.Send: not scripted: " + name);
    if (!scripted->second) return std::unexpected(scripted->second.error());
    return payload ? payload(*scripted->second) : util::Status{};
  }
  uapi::Transport Kind() const override { return kind; }
  util::Status AddJob(const util::CancelToken&, const uapi::records::CronJob& cron) override {
    calls.push_back("AddJob");
    addedJobs.push_back(cron);
    return addJobResult;
  }
  bool Alive() override {
    calls.push_back("Alive");
    return alive;
  }
  util::Result<std::string> CreateApiToken(const util::CancelToken&, const std::string& existing) override {
    calls.push_back("CreateApiToken");
    tokenCredentials.push_back(existing);
    return token;
  }
  util::Result<uapi::records::CertificateDetails> CurrentlyInstalledOnDomainCertificate(const util::CancelToken&,
                                                                                        const std::string&) override {
    calls.push_back("CurrentlyInstalledOnDomainCertificate");
    return installed;
  }
  util::Result<uapi::records::VirtualHost> DomainInfo(const util::CancelToken&, const std::string&) override {
    calls.push_back("DomainInfo");
    return virtualHost;
  }
  util::Result<uapi::records::DomainsInfo> DomainsData(const util::CancelToken&) override {
    calls.push_back("DomainsData");
    return domainsData;
  }
  util::Result<uapi::records::CertificateRequest> GenerateCertificateSigningRequest(
      const util::CancelToken&, const std::vector<std::string>& domainList, const std::string& keyId,
      const std::string& country, const std::string& locality, const std::string& organization,
      const std::string& state) override {
    calls.push_back("GenerateCertificateSigningRequest");
    csrRequests.push_back({domainList, keyId, country, locality, organization, state});
    return csr;
  }
  util::Result<uapi::records::PrivateKey> GeneratePrivateKey(const util::CancelToken&) override {
    calls.push_back("GeneratePrivateKey");
    return generatedKey;
  }
  util::Result<uapi::records::UserInformation> GetUserInformation(const util::CancelToken&) override {
    calls.push_back("GetUserInformation");
    return uapi::records::UserInformation{};
  }
  util::Result<uapi::records::SSLInstallationResult> InstallSSLOnDomain(const util::CancelToken&,
                                                                        const std::string& domain,
                                                                        const std::string& certificate,
                                                                        const std::string& key,
                                                                        const std::string& chain) override {
    calls.push_back("InstallSSLOnDomain");
    installations.push_back({domain, certificate, key, chain});
    return installation;
  }
  util::Result<std::vector<std::string>> ListAllDomains(const util::CancelToken&) override {
    calls.push_back("ListAllDomains");
    return domains;
  }
  util::Result<std::vector<uapi::records::InstalledHost>> ListInstalledHosts(const util::CancelToken&) override {
    calls.push_back("ListInstalledHosts");
    return installedHosts;
  }
  util::Result<std::vector<uapi::records::CronJob>> ListJobs(const util::CancelToken&) override {
    calls.push_back("ListJobs");
    return jobs;
  }
  util::Result<std::vector<uapi::records::PrivateKey>> ListSSLPrivateKeys(const util::CancelToken&) override {
    calls.push_back("ListSSLPrivateKeys");
    return storedKeys;
  }
  util::Status RemoveJob(const util::CancelToken&, const uapi::records::CronJob& cron) override {
    calls.push_back("RemoveJob");
    removedJobs.push_back(cron);
    return removeJobResult;
  }
  util::Status RunAPICommand(const util::CancelToken&, uapi::UAPIVersion, const std::string&, const std::string&,
                             const std::vector<std::string>&, uapi::Result*) override {
    calls.push_back("RunAPICommand");
    return {};
  }
  util::Result<uapi::records::ModifiedFileInfo> SaveFileContent(const util::CancelToken&, const std::string& filename,
                                                                const std::string& content,
                                                                const std::string& targetDir) override {
    calls.push_back("SaveFileContent");
    savedFiles.push_back({filename, content, targetDir});
    return saveResult;
  }
};

}  // namespace fakes
