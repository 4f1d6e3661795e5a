#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "cli/root.hpp"
#include "util/user.hpp"

namespace cli {
namespace {

// Restores HOME when the test ends.
class HomeGuard {
 public:
  HomeGuard() {
    if (const char* home = std::getenv("HOME")) saved_ = home;
  }
  ~HomeGuard() {
    if (saved_) {
      ::setenv("HOME", saved_->c_str(), 1);
    } else {
      ::unsetenv("HOME");
    }
  }

 private:
  std::optional<std::string> saved_;
};

TEST(HomeDirectory, HomeVariableFirstThenUserDatabase) {
  HomeGuard guard;
  const auto user = util::LookupCurrentUser();
  ASSERT_TRUE(user.has_value());

  ::setenv("HOME", "/srv/account", 1);
  EXPECT_EQ(getHomeDirectory(), "/srv/account");
  ::setenv("HOME", "", 1);
  EXPECT_EQ(getHomeDirectory(), user->Home);
  ::unsetenv("HOME");
  EXPECT_EQ(getHomeDirectory(), user->Home);
}

}  // namespace
}  // namespace cli
