#include <curl/curl.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "tools/sim_support.hpp"

namespace testing_support {
namespace {

// provider-sim with a stats file, and a libcurl handle that trusts it.
class ServerStatsTest : public ::testing::Test {
 protected:
  ServerStatsTest() {
    curl_easy_setopt(curl_, CURLOPT_CAINFO, (dir_ / "root.pem").c_str());
    curl_easy_setopt(curl_, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, "");
    curl_easy_setopt(
        curl_, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t count, void*) { return size * count; });
  }
  ~ServerStatsTest() override { curl_easy_cleanup(curl_); }

  void Call(const std::string& path) {
    const std::string url = "https://127.0.0.1:" + std::to_string(server_.Port()) + path;
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    const CURLcode code = curl_easy_perform(curl_);
    ASSERT_EQ(code, CURLE_OK) << curl_easy_strerror(code);
  }
  void CallList() { Call("/api/v1/externalkeelcert/user/certificates/list"); }

  // The counters as the server writes them on SIGUSR1.
  nlohmann::json Stats() {
    ::kill(server_.Pid(), SIGUSR1);
    for (int i = 0; i < 100; ++i) {
      auto stats = nlohmann::json::parse(ReadFile(dir_ / "stats"), nullptr, false);
      if (!stats.is_discarded() && stats.value("seq", 0) > seq_) {
        seq_ = stats["seq"];
        return stats;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "no stats written";
    return {};
  }

  TempDir dir_;
  SimProcess server_{
      {PROVIDER_SIM_BIN, "--state", dir_.path(), "--listen", "127.0.0.1:0", "--stats-file", dir_ / "stats"},
      dir_ / "ready"};
  CURL* curl_ = curl_easy_init();
  int seq_ = 0;
};

TEST_F(ServerStatsTest, OneConnectionCarriesManyRequestsWithoutStalling) {
  constexpr int kRequests = 60;
  auto fastest = std::chrono::steady_clock::duration::max();
  for (int i = 0; i < kRequests; ++i) {
    const auto start = std::chrono::steady_clock::now();
    CallList();
    fastest = std::min(fastest, std::chrono::steady_clock::now() - start);
  }
  // A body held back until the client's delayed acknowledgement (40 ms) slows every request
  // on a connection past its first few.
  EXPECT_LT(fastest, std::chrono::milliseconds(30));
  const auto stats = Stats();
  EXPECT_EQ(stats["connections"], 1);
  EXPECT_EQ(stats["handshakes_full"], 1);
  EXPECT_EQ(stats["handshakes_resumed"], 0);
  EXPECT_EQ(stats["requests"], kRequests);
  EXPECT_GT(stats["service_us"], 0);
}

TEST_F(ServerStatsTest, NewConnectionsResumeTheSessionAndAdminCallsAreNotRequests) {
  curl_easy_setopt(curl_, CURLOPT_FORBID_REUSE, 1L);
  for (int i = 0; i < 3; ++i) CallList();
  Call("/__admin/state");
  const auto stats = Stats();
  EXPECT_EQ(stats["connections"], 4);
  EXPECT_EQ(stats["handshakes_full"], 1);
  EXPECT_EQ(stats["handshakes_resumed"], 3);
  EXPECT_EQ(stats["requests"], 3);
}

}  // namespace
}  // namespace testing_support
