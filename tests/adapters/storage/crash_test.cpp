// A writer killed at any moment must never leave a damaged or partial credential file.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "adapters/storage/file_storage.hpp"
#include "support/temp_dir.hpp"
#include "util/json.hpp"

namespace adapters::storage {
namespace {

[[noreturn]] void StoreForever(const std::string& path) {
  config::ConfigStore store;
  store.SetDefault("user.name", "alice");
  auto storage = NewFileStorage(path, store);
  if (!storage) ::_exit(2);
  for (unsigned i = 0;; ++i) {
    const std::string n = std::to_string(i);
    (void)(*storage)->StoreVendorCredentials("vendor-" + n);
    (void)(*storage)->StorePanelCredentials("panel-" + n);
    (void)(*storage)->StoreVendorUrl("https://p.example/" + n);
  }
}

TEST(FileStorageCrash, KilledWriterLeavesACompleteFile) {
  testing_support::TempDir dir;
  const std::string path = dir / "manager.json";
  testing_support::WriteFile(path, R"({"panel":{"credentials":"p"},"vendor":{"credentials":"v","url":"u"}})");

  std::mt19937 random(20261215);
  std::uniform_int_distribution<int> delay_us(0, 4000);
  constexpr int kKills = 200;
  for (int kill = 0; kill < kKills; ++kill) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) StoreForever(path);
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);

    const auto parsed = util::json::Parse(testing_support::ReadFile(path));
    ASSERT_TRUE(parsed.has_value()) << "after kill " << kill << ": " << parsed.error().text();
    ASSERT_TRUE((*parsed)["vendor"]["url"].is_string()) << "after kill " << kill;
    ASSERT_TRUE((*parsed)["vendor"]["credentials"].is_string()) << "after kill " << kill;
    ASSERT_TRUE((*parsed)["panel"]["credentials"].is_string()) << "after kill " << kill;
  }
}

}  // namespace
}  // namespace adapters::storage
