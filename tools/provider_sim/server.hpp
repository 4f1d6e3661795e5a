#pragma once

#include <httplib.h>

#include <mutex>
#include <string>

#include "provider_sim/provider.hpp"

namespace provider_sim {

// Routes of the provider protocol under `base_path` and the test-only routes under /__admin.
// Every call runs under one lock, so the provider sees one request at a time.
class ProviderServer {
 public:
  ProviderServer(Provider& provider, std::string base_path, std::string state_dir)
      : provider_(provider), base_path_(std::move(base_path)), state_dir_(std::move(state_dir)) {}

  void Mount(httplib::Server& server);
  // The unfiltered listing carries `count` orders of domains the account no longer has after its
  // own, as a long-lived account's does.
  void ListPastOrders(std::size_t count) { past_orders_ = count; }

 private:
  struct Failure {
    std::string Endpoint{};  // a protocol path such as "/certificates/list", or "*"
    int Status = 500;
    std::string ZErrorCode{};
    int Remaining = -1;  // -1: until cleared
  };

  using Handler = void (ProviderServer::*)(const httplib::Request&, httplib::Response&);
  void Protocol(httplib::Server& server, const std::string& endpoint, Handler handler, bool registration);
  bool InjectFailure(const std::string& endpoint, httplib::Response& res);
  void Record(const std::string& endpoint, const std::string& auth, const httplib::Request& req,
              const httplib::Response& res);

  void CreateIntegration(const httplib::Request& req, httplib::Response& res);
  void ListCertificates(const httplib::Request& req, httplib::Response& res);
  void RequestCertificate(const httplib::Request& req, httplib::Response& res);
  void ReadPem(const httplib::Request& req, httplib::Response& res);
  void ListChallenges(const httplib::Request& req, httplib::Response& res);
  void MarkChallengeInstalled(const httplib::Request& req, httplib::Response& res);
  void ConfirmInstallation(const httplib::Request& req, httplib::Response& res);

  void AdminAddOrder(const httplib::Request& req, httplib::Response& res);
  void AdminRegistrationToken(const httplib::Request& req, httplib::Response& res);
  void AdminRenew(const httplib::Request& req, httplib::Response& res);
  void AdminFail(const httplib::Request& req, httplib::Response& res);
  void AdminClearFailures(const httplib::Request& req, httplib::Response& res);
  void AdminState(const httplib::Request& req, httplib::Response& res);

  Provider& provider_;
  std::string base_path_;
  std::string state_dir_;
  std::mutex mutex_;
  std::vector<Failure> failures_;
  std::size_t past_orders_ = 0;
};

}  // namespace provider_sim
