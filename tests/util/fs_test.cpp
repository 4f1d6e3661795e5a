/*
 * Exercises the file operations behind GlobalFs() on real temporary directories: whole-file
 * replacement, clearing of leftovers, folder creation and locking. Crashes are played out by a
 * step hook that kills a child process in mid-write, and a full disk by a small mounted file
 * system. The tests then look at what a later process would find: contents, modes and the names
 * left in the directory. The ones that need root skip themselves without it.
 */
#include "util/fs.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "support/child.hpp"
#include "support/temp_dir.hpp"

namespace util {
namespace {

using testing_support::Mode;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// Gives the bare file names in a directory as a set, so two listings compare equal whatever order
// the file system returns them in. Names starting with a dot are included.
std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// The hook takes nothing but the step, so the step to die at reaches it through this global. It
// has to be set before the child starts.
WriteStep g_kill_at = WriteStep::Created;
// SIGKILL cannot be caught, so no destructor or handler gets to tidy up, just as in a real crash.
void KillAtChosenStep(WriteStep step) {
  if (step == g_kill_at) ::raise(SIGKILL);
}

// A writer killed after each step of a write leaves the old file or the new one, never a part;
// the next writer clears what it left and nothing else.
TEST(FsWriteFile, KilledAtAnyStepLeavesOldOrNewAndTheNextRunClearsUp) {
  // The path shows the new content only from the Renamed step on. Up to then the new bytes are in
  // a temporary file and the old file is untouched, even when they have already been flushed.
  struct Case {
    WriteStep step;
    const char* expected;
  } cases[] = {{WriteStep::Created, "old"},
               {WriteStep::Written, "old"},
               {WriteStep::Flushed, "old"},
               {WriteStep::Renamed, "new content"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    TempDir dir;
    const std::string path = dir / "manager.json";
    WriteFile(path, "old");
    g_kill_at = c.step;
    // The child never gets to return its string, so the answer to expect is the report of its
    // death, where 9 is the number of SIGKILL. The hook is set inside the child, which keeps the
    // writes of the test process itself free of it.
    EXPECT_EQ(testing_support::InChild([&] {
                SetWriteStepHook(KillAtChosenStep);
                (void)GlobalFs().WriteFile(path, "new content", 0600);
                return std::string("the writer was not killed");
              }),
              "the child ended without an answer, status 9");
    EXPECT_EQ(ReadFile(path), c.expected);

    // Someone else's files of the same pattern, a link, a live writer's and another file's
    // temporary files stay.
    const std::string live = dir / (".manager.json.keelcert-tmp." + std::to_string(::getpid()) + ".abcdef");
    WriteFile(live, "being written");
    WriteFile(dir / ".manager.json.keelcert-tmp.bogus", "no writer named: not of the pattern");
    WriteFile(dir / ".other.keelcert-tmp.1.abcdef", "another file's");
    ASSERT_EQ(::symlink(path.c_str(), (dir / ".manager.json.keelcert-tmp.1.link").c_str()), 0);
    const auto before = Names(dir.path());
    GlobalFs().RemoveLeftovers(path);
    auto expected = before;
    // Works out the listing that should remain: of the names with this target's prefix, all go
    // except the live writer's, the one ending in ".bogus" and the link. The file for ".other"
    // lacks the prefix and is kept too.
    std::erase_if(expected, [&](const std::string& name) {
      return name.starts_with(".manager.json.keelcert-tmp.") && name != std::filesystem::path(live).filename() &&
             !name.ends_with(".bogus") && !name.ends_with(".link");
    });
    EXPECT_EQ(Names(dir.path()), expected);
    // Guards against a test that passes because there was nothing to clear. A child killed at one
    // of the first three steps leaves one temporary file; after the rename that file has become
    // the target, so none is left.
    EXPECT_EQ(before.size() - expected.size(), c.step == WriteStep::Renamed ? 0u : 1u);
  }
}

TEST(FsWriteFile, LeftoversOfSomeoneElseStay) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file away";
  TempDir dir;
  // The name fits the pattern fully, so ownership is what must save this file.
  const std::string theirs = dir / ".manager.json.keelcert-tmp.1.abcdef";
  WriteFile(theirs, "theirs");
  ASSERT_EQ(::chown(theirs.c_str(), 12345, 12345), 0);
  GlobalFs().RemoveLeftovers(dir / "manager.json");
  EXPECT_EQ(ReadFile(theirs), "theirs");
}

// Hardened accounts run with umask 077; the web server, another user, must still read what
// the agent makes for it.
TEST(FsWriteFile, ModesDoNotDependOnTheUmask) {
  TempDir dir;
  // With this mask a plain mkdir asking for 0755 would give 0700, and a file asking for 0644 would
  // come out as 0600.
  const mode_t previous = ::umask(077);
  const auto made = GlobalFs().MkdirAll(dir / "public_html/.well-known/pki-validation", 0755);
  const auto written = GlobalFs().WriteFile(dir / "public_html/.htaccess", "rules\n", 0644);
  ASSERT_EQ(::mkdir((dir / "kept").c_str(), 0700), 0);
  const auto existing = GlobalFs().MkdirAll(dir / "kept", 0755);
  ::umask(previous);
  ASSERT_TRUE(made && written && existing);
  EXPECT_EQ(Mode(dir / "public_html"), 0755u);
  EXPECT_EQ(Mode(dir / "public_html/.well-known"), 0755u);
  EXPECT_EQ(Mode(dir / "public_html/.well-known/pki-validation"), 0755u);
  EXPECT_EQ(Mode(dir / "public_html/.htaccess"), 0644u);
  EXPECT_EQ(Mode(dir / "kept"), 0700u) << "an existing folder keeps its mode";
}

// A disk that fills up during a write leaves the old file whole and no temporary file.
TEST(FsWriteFile, FullDiskLeavesTheOldFile) {
  TempDir dir;
  // The body gathers its findings as text rather than asserting, and the text is compared with ""
  // at the end. No value at all means the small file system could not be mounted, which skips the
  // test.
  const auto failures = testing_support::InSmallFileSystem(dir.path(), 64 * 1024, [&]() -> std::string {
    const std::string path = dir / ".htaccess";
    if (!GlobalFs().WriteFile(path, "Require all denied\n", 0644)) return "the first write failed";
    testing_support::FillUp(dir.path());
    // At 256 KiB the new content is four times the size of the whole file system, so the write
    // cannot succeed.
    const std::string big(256 * 1024, '#');
    std::string failures;
    // Both ways of replacing a file have to keep the promise, so each is tried against the same
    // full disk.
    for (const bool keep_owner : {false, true}) {
      const auto written =
          keep_owner ? GlobalFs().ReplaceFileKeepingOwner(path, big) : GlobalFs().WriteFile(path, big, 0644);
      if (written) failures += "a write to a full disk succeeded; ";
      if (ReadFile(path) != "Require all denied\n")
        failures += "the old file was damaged: " + ReadFile(path).substr(0, 40) + "; ";
    }
    // The listing must match exactly: the old file and the filler, with no temporary file beside
    // them.
    if (Names(dir.path()) != std::set<std::string>{".htaccess", "filler"}) failures += "a temporary file was left; ";
    return failures;
  });
  if (!failures) GTEST_SKIP() << "needs root to mount a small file system";
  EXPECT_EQ(*failures, "");
}

TEST(FsTryLock, HeldUntilTheHolderGoesAndCreatedPrivate) {
  TempDir dir;
  const std::string path = dir / "manager.json.lock";
  // A mask of 022 takes away write bits only, so a lock file that others could read would show up
  // as such in the mode check.
  const mode_t previous = ::umask(022);
  auto first = GlobalFs().TryLock(path, 0600);
  ::umask(previous);
  ASSERT_TRUE(first && *first);
  EXPECT_EQ(testing_support::Mode(path), 0600u);

  // A result without a value is an error, while a result holding an empty optional means someone
  // else has the lock. The second request comes from the same process, so the lock must also
  // conflict within one process.
  auto second = GlobalFs().TryLock(path, 0600);
  ASSERT_TRUE(second);
  EXPECT_FALSE(second->has_value()) << "a second holder while the first still holds it";

  // Resetting the optional destroys the lock object, and that alone must free the lock for the
  // third request.
  first->reset();
  auto third = GlobalFs().TryLock(path, 0600);
  ASSERT_TRUE(third);
  EXPECT_TRUE(third->has_value());
}

TEST(FsTryLock, NeverCreatesThroughALink) {
  TempDir dir;
  const std::string path = dir / "manager.json.lock";
  // The link points to a name that does not exist, so an open that followed it would create
  // "elsewhere".
  ASSERT_EQ(::symlink((dir / "elsewhere").c_str(), path.c_str()), 0);
  auto lock = GlobalFs().TryLock(path, 0600);
  ASSERT_FALSE(lock);
  EXPECT_NE(lock.error().text().find(path), std::string::npos) << lock.error().text();
  EXPECT_EQ(testing_support::Mode(dir / "elsewhere"), 0u);
}

}  // namespace
}  // namespace util
