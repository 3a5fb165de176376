/*
 * Exercises StateFile on real files in a temporary folder, covering loading, saving, and setting
 * aside what cannot be used. Most tests load first, since load tells missing, readable and
 * unreadable paths apart, then save and compare both the file's contents and the folder's listing.
 * The listing matters as much as the contents: it shows leftover temporaries and files moved
 * aside. Tests that depend on file modes run their body as an unprivileged user and hand back a
 * bool, with the reason in a string.
 */
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/StateFile.h"
#include "support/ProcessHelpers.h"
#include "support/TempTree.h"

namespace bm {
namespace {

// Sorted because readdir promises no order and the tests index into the result. A folder that
// cannot be opened gives the same empty list as an empty one.
std::vector<std::string> entriesOf(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return names;
  while (dirent* e = readdir(dir))
    if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

TEST(StateFileTest, SavesAtomicallyAndLoadsBack) {
  test::TempTree tree;
  StateFile file(tree.path("state.json"));
  // A missing file is a normal start: no contents, yet not unreadable either.
  EXPECT_FALSE(file.load().contents.has_value());
  EXPECT_FALSE(file.load().unreadable);
  file.save("{\"a\":1}");
  file.save("{\"a\":2}");
  auto loaded = file.load();
  ASSERT_TRUE(loaded.contents);
  EXPECT_EQ(*loaded.contents, "{\"a\":2}");
  EXPECT_EQ(entriesOf(tree.root()), std::vector<std::string>{"state.json"});  // no temporary left
  struct stat st;
  ASSERT_EQ(stat(tree.path("state.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(StateFileTest, MovesAnUndecodableFileAsideBeforeTheFirstSave) {
  test::TempTree tree;
  tree.file("journal.json", "not json");
  StateFile file(tree.path("journal.json"));
  ASSERT_EQ(*file.load().contents, "not json");
  // The load itself succeeded; it is the caller who finds the text undecodable. Marking only notes
  // this, and the next save does the move.
  file.markUndecodable("not a JSON array");
  file.save("[]");
  // Were the mark still pending, this save would move "[]" aside too and the folder would hold
  // three entries.
  file.save("[1]");  // moves nothing more
  auto names = entriesOf(tree.root());
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], "journal.json");
  ASSERT_EQ(names[1].rfind("journal.json.unreadable-", 0), 0u);
  std::string stamp = names[1].substr(std::string("journal.json.unreadable-").size());
  EXPECT_EQ(stamp.size(), 16u);  // YYYYMMDDTHHMMSSZ
  // Eight date digits fill indexes 0 to 7, so the T sits at 8; with six time digits and the Z that
  // makes 8 + 1 + 6 + 1 = 16.
  EXPECT_EQ(stamp[8], 'T');
  EXPECT_EQ(stamp.back(), 'Z');
  EXPECT_EQ(test::readFile(tree.path(names[1])), "not json");
  EXPECT_EQ(test::readFile(tree.path("journal.json")), "[1]");
}

TEST(StateFileTest, NeverOverwritesAnEarlierFileMovedAside) {
  test::TempTree tree;
  for (const char* contents : {"first", "second"}) {
    tree.file("growth.json", contents);
    StateFile file(tree.path("growth.json"));
    file.load();
    file.markUndecodable("bad");
    EXPECT_TRUE(file.moveAsideIfPending().has_value());
  }
  auto names = entriesOf(tree.root());
  ASSERT_EQ(names.size(), 2u);  // the second one got a suffix within the same second, or a later stamp
  std::vector<std::string> contents{test::readFile(tree.path(names[0])), test::readFile(tree.path(names[1]))};
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"first", "second"}));
}

TEST(StateFileTest, MovesAsideAFileItCannotRead) {
  if (!test::permissionsAreEnforced()) GTEST_SKIP() << "file modes are not enforced here";
  test::TempTree tree;
  // The unprivileged user must be able to pass through the root folder to reach state/.
  chmod(tree.root().c_str(), 0755);
  tree.dir("state", 0755);
  tree.file("state/companion.json", "secret", 0000);
  // Renaming needs write permission on the folder, not on the file, so the owner of state/ can
  // move aside a file whose mode 0000 keeps it from being read.
  test::giveToUnprivilegedUser(tree.path("state"));
  std::string path = tree.path("state/companion.json");
  std::string why;
  EXPECT_TRUE(test::runUnprivileged(
      [&] {
        StateFile file(path);
        auto loaded = file.load();
        if (!loaded.unreadable || loaded.problem != "Permission denied") return false;
        try {
          file.save("{}");
        } catch (const std::exception&) {
          return false;
        }
        return true;
      },
      &why))
      << why;
  auto names = entriesOf(tree.path("state"));
  // "companion.json" is a prefix of the moved file's name and so sorts first, which leaves the
  // moved one at index 1.
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(test::readFile(tree.path("state/" + names[1])), "secret");
  EXPECT_EQ(test::readFile(path), "{}");
}

// Something at the path that is no file (here a pipe nobody writes to) is
// reported unreadable at once and moved aside, never waited on.
TEST(StateFileTest, NeverWaitsOnSomethingThatIsNoFile) {
  test::TempTree tree;
  std::string path = tree.path("growth.json");
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  StateFile file(path);
  // Loading runs on its own thread so that a blocked load becomes a failure after five seconds
  // instead of a hung test.
  auto loading = std::async(std::launch::async, [&] { return file.load(); });
  if (loading.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) {
    ADD_FAILURE() << "load waits for a writer of the pipe";
    // Opening the write end releases a reader blocked in open, and closing it gives that reader
    // end of file; otherwise get() below would wait forever. O_NONBLOCK makes this open fail
    // rather than block if no reader is there.
    int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);  // lets it go on
    if (writer >= 0) close(writer);
  }
  auto loaded = loading.get();
  EXPECT_TRUE(loaded.unreadable);
  EXPECT_EQ(loaded.problem, "not a regular file");
  file.save("{}");
  EXPECT_EQ(test::readFile(path), "{}");
  EXPECT_EQ(entriesOf(tree.root()).size(), 2u);
}

TEST(StateFileTest, ConcurrentWritesLandInRequestOrder) {
  test::TempTree tree;
  std::string path = tree.path("IntelligenceCache.json");
  StateFile first(path), second(path);  // one writer per path, whatever the object
  std::mutex order;
  int counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 40; ++i) {
        // The lock covers both the increment and the request. Without it a thread could take 7, be
        // overtaken by the one holding 8, and leave the older number in the file last.
        std::lock_guard lock(order);
        (t % 2 ? first : second).saveAsync(std::to_string(++counter));
      }
    });
  for (auto& thread : threads) thread.join();
  // Odd threads save through first and even ones through second, so this flush has to cover
  // requests made through either object. Six threads of 40 saves end at 240.
  first.flush();
  EXPECT_EQ(test::readFile(path), "240");
  second.save("last");
  EXPECT_EQ(test::readFile(path), "last");
}

// A folder kept behind a link when the app starts works; one swapped for a
// link later makes saves fail instead of writing where the link points.
TEST(StateFileTest, WritesOnlyWhereTheFolderWasWhenItStarted) {
  test::TempTree tree;
  tree.dir("real");
  tree.symlink(tree.path("real"), "linked");
  StateFile file(tree.path("linked/state.json"));
  file.save("1");
  EXPECT_EQ(test::readFile(tree.path("real/state.json")), "1");

  tree.dir("data/app");
  StateFile swapped(tree.path("data/app/journal.json"));
  swapped.save("[]");
  ASSERT_EQ(rename(tree.path("data").c_str(), tree.path("moved").c_str()), 0);
  // The same app folder exists behind the link, so a save that followed the path would succeed
  // here; the throw below cannot come from a missing folder.
  tree.dir("outside/app");
  tree.symlink(tree.path("outside"), "data");
  EXPECT_THROW(swapped.save("[1]"), std::runtime_error);
  EXPECT_EQ(entriesOf(tree.path("outside/app")), std::vector<std::string>{});
  // The original folder, now under moved/, keeps the earlier contents: the refused save wrote
  // there no more than behind the link.
  EXPECT_EQ(test::readFile(tree.path("moved/app/journal.json")), "[]");
}

// Loading removes the temporary files a save cut short by a crash left
// beside the file, and nothing else.
TEST(StateFileTest, LoadingRemovesWhatAnInterruptedSaveLeftBehind) {
  test::TempTree tree;
  tree.file("state.json", "{}");
  tree.file(".state.json.tmp-Ab12Cd", "half");
  // Only a six-character ending such as Ab12Cd counts as a temporary of this file; "toolong" has
  // seven. Link00 below has the right length but stays because it is a link.
  tree.file(".state.json.tmp-toolong", "not ours");
  tree.file(".other.json.tmp-Ab12Cd", "another file's");
  tree.symlink("state.json", ".state.json.tmp-Link00");
  StateFile file(tree.path("state.json"));
  EXPECT_EQ(file.load().contents, "{}");
  EXPECT_EQ(entriesOf(tree.root()), (std::vector<std::string>{".other.json.tmp-Ab12Cd", ".state.json.tmp-Link00",
                                                              ".state.json.tmp-toolong", "state.json"}));
}

TEST(StateFileTest, AFailedSaveSaysWhereAndWhy) {
  if (!test::permissionsAreEnforced()) GTEST_SKIP() << "file modes are not enforced here";
  test::TempTree tree;
  chmod(tree.root().c_str(), 0755);
  std::string folder = tree.dir("readonly", 0755);  // root's, so not writable for the child
  std::string path = folder + "/journal.json";
  std::string why;
  EXPECT_TRUE(test::runUnprivileged(
      [&] {
        StateFile file(path);
        try {
          file.save("[]");
          return false;
        } catch (const std::runtime_error& error) {
          if (std::string(error.what()) != "Saving " + path + ": Permission denied") return false;
        }
        std::optional<std::string> reported;
        file.saveAsync("[]", [&](std::optional<std::string> error) { reported = error; });
        // The callback writes to a local by reference, so it must have run before the comparison.
        // An empty optional never equals the text, so a callback that did not run or reported no
        // error fails the test as well.
        file.flush();
        return reported == "Saving " + path + ": Permission denied";
      },
      &why))
      << why;
  EXPECT_FALSE(test::pathExists(path));
}

}  // namespace
}  // namespace bm
