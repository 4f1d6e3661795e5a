#include "util/fs.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/temp_dir.hpp"

namespace util {
namespace {

using testing_support::TempDir;

TEST(FsTryLock, HeldUntilTheHolderGoesAndCreatedPrivate) {
  TempDir dir;
  const std::string path = dir / "manager.json.lock";
  const mode_t previous = ::umask(022);
  auto first = GlobalFs().TryLock(path, 0600);
  ::umask(previous);
  ASSERT_TRUE(first && *first);
  EXPECT_EQ(testing_support::Mode(path), 0600u);

  auto second = GlobalFs().TryLock(path, 0600);
  ASSERT_TRUE(second);
  EXPECT_FALSE(second->has_value()) << "a second holder while the first still holds it";

  first->reset();
  auto third = GlobalFs().TryLock(path, 0600);
  ASSERT_TRUE(third);
  EXPECT_TRUE(third->has_value());
}

TEST(FsTryLock, NeverCreatesThroughALink) {
  TempDir dir;
  const std::string path = dir / "manager.json.lock";
  ASSERT_EQ(::symlink((dir / "elsewhere").c_str(), path.c_str()), 0);
  auto lock = GlobalFs().TryLock(path, 0600);
  ASSERT_FALSE(lock);
  EXPECT_NE(lock.error().text().find(path), std::string::npos) << lock.error().text();
  EXPECT_EQ(testing_support::Mode(dir / "elsewhere"), 0u);
}

}  // namespace
}  // namespace util
