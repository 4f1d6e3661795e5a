#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fakes/fake_user_api.hpp"

namespace fakes {

// Hands out one scripted transport per kind and records which kinds were asked for:
// `created` holds "cli" or "web" per call, `webCredentials` what each web transport got.
class FakeUserApiFactory : public uapi::UserApiFactory {
 public:
  std::shared_ptr<FakeUserAPI> cli = std::make_shared<FakeUserAPI>();
  std::shared_ptr<FakeUserAPI> web = std::make_shared<FakeUserAPI>();
  std::vector<std::string> created;
  std::vector<std::string> webCredentials;

  std::shared_ptr<uapi::UserAPI> CreateCLIUserAPI() override {
    created.push_back("cli");
    return cli;
  }
  std::shared_ptr<uapi::UserAPI> CreateWebUserAPI(const std::string& credentials) override {
    created.push_back("web");
    webCredentials.push_back(credentials);
    return web;
  }
};

}  // namespace fakes
