/*
 * Runs the uninstall path against scripted fakes and one real file in a temporary directory. A
 * Fixture owns both and builds the manager over them; each test bends at most a few parts before
 * calling Uninstall, then reads the recorded calls and the file's mode. Together the tests pin the
 * order job, storage, executable, show that a failing step does not stop the later ones, and show
 * that of the failures tried here only a job left behind turns the result into an error.
 */
#include "core/services/uninstall_manager.hpp"

#include <gtest/gtest.h>

#include "core/models/error.hpp"
#include "fakes/fake_cron_manager.hpp"
#include "fakes/fake_interactive.hpp"
#include "fakes/fake_storage.hpp"
#include "support/temp_dir.hpp"

namespace core::services {
namespace {

using Texts = std::vector<std::string>;

// The manager's path lookup captures this, so a fixture must outlive its manager and must not be
// moved.
struct Fixture {
  testing_support::TempDir dir;
  std::shared_ptr<fakes::FakeStorage> storage = std::make_shared<fakes::FakeStorage>();
  std::shared_ptr<fakes::FakeInteractive> console = std::make_shared<fakes::FakeInteractive>();
  std::shared_ptr<fakes::FakeCronManager> cron = std::make_shared<fakes::FakeCronManager>();
  // Built from dir, so it has to stay declared after it.
  std::string executable = dir / "keelcert-agent";
  bool path_known = true;

  Fixture() { testing_support::WriteFile(executable, "binary"); }
  std::shared_ptr<UninstallManager> Manager() {
    // Reads path_known and executable when called, so a test may change either one after
    // construction.
    return NewUninstallManager(storage, console, cron, [this]() -> util::Result<std::string> {
      if (!path_known) return util::Fail("no /proc");
      return executable;
    });
  }
};

TEST(UninstallManager, RemovesJobStateAndExecutableInOrder) {
  Fixture f;
  // Both fakes now append to one journal, which makes the order across them visible. The console
  // keeps its own, so its writes do not appear in the list below.
  f.storage->journal = f.cron->journal;
  ASSERT_TRUE(f.Manager()->Uninstall());
  // The outer parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(*f.cron->journal, (Texts{"CronManager.RemoveJob", "Storage.Close", "Storage.Destroy"}));
  EXPECT_EQ(f.cron->remove_job.calls, Texts{f.executable + " cron"});
  EXPECT_EQ(testing_support::Mode(f.executable), 0u);
  EXPECT_EQ(f.console->write_message.calls, (Texts{"Uninstalling certificate manager...", "Removing cron jobs...",
                                                   "Removing storage...", "Removing binary..."}));
  EXPECT_TRUE(f.console->write_error.calls.empty());
}

TEST(UninstallManager, EveryFailureIsReportedTwiceAndTheRestStillRuns) {
  struct Case {
    const char* name;
    std::function<void(Fixture&)> break_it;
    // The complete list, in order. The path case has four entries because the failed lookup hits
    // both the cron step and the binary step.
    Texts errors;
    bool destroy_called;
    bool executable_removed;
    // The result's message when the job stayed; otherwise the result is success.
    const char* job_left = nullptr;
  } cases[] = {
      {"crontab",
       [](Fixture& f) { f.cron->remove_job.fallback = util::Fail("failed to list cron jobs: exit status 1"); },
       {"Failed to remove cron job: failed to list cron jobs: exit status 1",
        "Failed to uninstall cron: failed to list cron jobs: exit status 1"},
       true,
       true,
       "scheduled job not removed: failed to list cron jobs: exit status 1"},
      {"close",
       [](Fixture& f) { f.storage->close.fallback = util::Fail("disk full"); },
       {"Failed to close storage: disk full", "Failed to uninstall storage: disk full"},
       false,
       true},
      {"destroy",
       [](Fixture& f) { f.storage->destroy.fallback = util::Fail("busy"); },
       {"Failed to destroy storage: busy", "Failed to uninstall storage: busy"},
       true,
       true},
      {"path",
       [](Fixture& f) { f.path_known = false; },
       {"Failed to get binary path: no /proc", "Failed to uninstall cron: no /proc",
        "Failed to get binary path: no /proc", "Failed to uninstall binary: no /proc"},
       true,
       false,
       "scheduled job not removed: no /proc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    c.break_it(f);
    const auto result = f.Manager()->Uninstall();
    if (c.job_left == nullptr) {
      // A failed ASSERT leaves the whole test, so later cases would not run.
      ASSERT_TRUE(result);
    } else {
      ASSERT_FALSE(result);
      const auto* record = result.error().Find<models::Error>();
      ASSERT_NE(record, nullptr);
      EXPECT_EQ(record->Code, "uninstall.cronNotRemoved");
      EXPECT_EQ(record->Message, c.job_left);
    }
    EXPECT_EQ(f.console->write_error.calls, c.errors);
    // Only the close case expects no Destroy: a store that fails to close is left undestroyed.
    EXPECT_EQ(f.storage->destroy.calls.size(), c.destroy_called ? 1u : 0u);
    EXPECT_EQ(testing_support::Mode(f.executable) == 0, c.executable_removed);
  }
}

TEST(UninstallManager, ExecutableThatCannotBeRemovedIsReportedTwice) {
  Fixture f;
  f.executable = f.dir / "not-a-file";
  ASSERT_EQ(::mkdir(f.executable.c_str(), 0755), 0);  // unlink refuses directories
  ASSERT_TRUE(f.Manager()->Uninstall());
  ASSERT_EQ(f.console->write_error.calls.size(), 2u);
  // rfind with position 0 can only match at the start, so this is a prefix check that leaves the
  // system's error text open.
  EXPECT_EQ(f.console->write_error.calls[0].rfind("Failed to remove binary: remove " + f.executable + ": ", 0), 0u);
  EXPECT_EQ(f.console->write_error.calls[1].rfind("Failed to uninstall binary: remove ", 0), 0u);
}

}  // namespace
}  // namespace core::services
