#include "net/site_fetch.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/https_server.hpp"

namespace net {
namespace {

using namespace std::chrono_literals;

// "/" moves to "/page", which answers 404 with a long body whose first bytes differ from
// the rest, so a cut in the wrong place shows.
class SiteFetchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.Routes().Get("/", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("/page");
      res.set_content("moved", "text/plain");
    });
    server_.Routes().Get("/page", [this](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content(page_, "text/plain");
    });
    server_.Start();
  }

  const std::string page_ = std::string(10, 'a') + std::string(100'000, 'b');
  testing_support::HttpsServer server_;
};

TEST_F(SiteFetchTest, KeepsTheStartOfTheLastPageAfterTheRedirects) {
  for (const std::size_t kept : {std::size_t{0}, std::size_t{4}, std::size_t{4096}, page_.size() + 1}) {
    auto page = FetchSitePage(server_.BaseUrl() + "/", 5s, {.BodyBytes = kept});
    ASSERT_TRUE(page) << page.error().text();
    EXPECT_EQ(page->Status, 404);
    EXPECT_EQ(page->FinalUrl, server_.BaseUrl() + "/page");
    EXPECT_EQ(page->Body, page_.substr(0, kept)) << "kept " << kept;
  }
}

TEST_F(SiteFetchTest, HeadersOnlyEndsWithTheLastHeadersAndLeavesTheBody) {
  auto page = FetchSitePage(server_.BaseUrl() + "/", 5s, {.HeadersOnly = true, .BodyBytes = 4096});
  ASSERT_TRUE(page) << page.error().text();
  EXPECT_EQ(page->Status, 404);
  EXPECT_EQ(page->FinalUrl, server_.BaseUrl() + "/page");
  EXPECT_EQ(page->Body, "");
}

TEST(SiteFetch, AFailedTransferSaysWhyInTheLibrarysWords) {
  const testing_support::ScopedEnv direct("no_proxy", "127.0.0.1");
  const std::string url = "http://127.0.0.1:" + std::to_string(testing_support::UnusedLoopbackPort()) + "/";
  auto page = FetchSitePage(url, 5s, {.BodyBytes = 4096});
  ASSERT_FALSE(page);
  EXPECT_NE(page.error().text().find("onnect"), std::string::npos) << page.error().text();
  EXPECT_EQ(page.error().text().find("Get "), std::string::npos) << page.error().text();
}

}  // namespace
}  // namespace net
