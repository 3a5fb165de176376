/*
 * Tests disk watching at two levels. The collector is fed events and a clock in milliseconds by
 * hand, which fixes how paths are classified, when a batch is due and how much it holds. The
 * watcher itself then runs on a temporary tree with no delays, and its callback hands batches to a
 * small store that the test can wait on. Those tests cover which folders are watched, what happens
 * when one appears or disappears, and that stopping cuts off delivery.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "companion/DiskWatcher.h"
#include "fs/PathPolicy.h"
#include "support/TempTree.h"

namespace bm {
namespace {

const std::string home = "/home/ana";

// Two app folders and one Trash are the roots that paths are matched against. The empty last
// argument leaves the timing at its defaults, which the delay test relies on.
DiskChangeCollector collector(int64_t now = 0) {
  return DiskChangeCollector({"/usr/share/applications", home + "/Applications"}, {home + "/.local/share/Trash"}, now,
                             {});
}

TEST(DiskWatcher, NormalisedPaths) {
  // Trailing slashes are dropped, except that the root keeps its only one and an empty path stays
  // empty.
  EXPECT_EQ(normalizedEventPath("/"), "/");
  EXPECT_EQ(normalizedEventPath("/home/ana/Documents///"), "/home/ana/Documents");
  EXPECT_EQ(normalizedEventPath(""), "");
}

TEST(DiskWatcher, Classification) {
  struct Case {
    std::string path;
    bool applications;
    bool trash;
  };
  // A root matches itself and what lies below it, at whole path components: "applicationsOld" and
  // "TrashBin" share the leading text but are different folders. The Trash of a mounted volume is
  // not among the roots and does not count.
  const Case cases[] = {
      {"/usr/share/applications", true, false},
      {home + "/Applications/Bar.AppImage", true, false},
      {"/usr/share/applicationsOld/x", false, false},
      {home + "/.local/share/Trash", false, true},
      {home + "/.local/share/Trash/files/a.txt", false, true},
      {home + "/.local/share/TrashBin", false, false},
      {"/media/usb/.Trash-1000/files/x", false, false},
      {home + "/Documents/x", false, false},
  };
  for (const Case& c : cases) {
    auto watch = collector();
    watch.handleEvents({c.path}, {0}, 0);
    // Far beyond any deadline, so the batch is due and only its contents matter.
    auto batch = watch.flush(1'000'000);
    ASSERT_TRUE(batch) << c.path;
    EXPECT_EQ(batch->applicationsChanged, c.applications) << c.path;
    EXPECT_EQ(batch->trashChanged, c.trash) << c.path;
    EXPECT_FALSE(batch->mustRescan);
  }
}

TEST(DiskWatcher, RescanFlagsSetEverything) {
  for (uint32_t flag : {diskEventFlags::mustScanSubDirs, diskEventFlags::userDropped, diskEventFlags::kernelDropped,
                        diskEventFlags::rootChanged}) {
    auto watch = collector();
    watch.handleEvents({""}, {flag}, 0);
    auto batch = watch.flush(1'000'000);
    ASSERT_TRUE(batch);
    // Lost or merged events no longer say what changed, so both kinds are reported as changed. The
    // empty path is not listed.
    EXPECT_EQ(*batch, (DiskChangeBatch{{}, true, true, true})) << flag;
  }
  // Flag bits outside the set above leave an event an ordinary one.
  for (uint32_t flag : {0x08u, 0x10u}) {
    auto watch = collector();
    watch.handleEvents({home + "/x"}, {flag}, 0);
    EXPECT_FALSE(watch.flush(1'000'000)->mustRescan);
  }
}

TEST(DiskWatcher, TheFirstBatchWaitsTheShortDelayAndLaterOnesTheGap) {
  auto watch = collector(0);
  watch.handleEvents({home + "/a"}, {0}, 100'000);
  // 100'000 plus the short delay of 3'000. One millisecond before that, flush still returns
  // nothing.
  EXPECT_EQ(watch.flushDeadline(), 103'000);
  EXPECT_FALSE(watch.flush(102'999));
  ASSERT_TRUE(watch.flush(103'000));
  // With nothing collected there is no deadline, so an idle watcher has no time to wake up for.
  EXPECT_FALSE(watch.flushDeadline());

  // Ten seconds after a delivery: delivered 45 s after that delivery; what
  // comes meanwhile joins the same batch.
  watch.handleEvents({home + "/b"}, {0}, 113'000);
  // The gap counts from the delivery at 103'000: plus 45'000 makes 148'000, and not 116'000 as the
  // short delay alone would give.
  EXPECT_EQ(watch.flushDeadline(), 148'000);
  // Later events join the batch without moving its deadline, so steady activity cannot put off
  // delivery for good.
  watch.handleEvents({"/usr/share/applications/x.desktop"}, {0}, 120'000);
  watch.handleEvents({home + "/.local/share/Trash/files/y"}, {0}, 130'000);
  auto batch = watch.flush(148'000);
  ASSERT_TRUE(batch);
  EXPECT_EQ(batch->paths, (std::vector<std::string>{home + "/b", "/usr/share/applications/x.desktop",
                                                    home + "/.local/share/Trash/files/y"}));
  EXPECT_TRUE(batch->applicationsChanged);
  EXPECT_TRUE(batch->trashChanged);
  EXPECT_FALSE(batch->mustRescan);
}

TEST(DiskWatcher, ABatchHoldsAtMost32PathsButEveryPathIsClassified) {
  // The app entry sits at index 34, past the 32 paths that are kept, so the flag can only be right
  // if paths are classified before the list is cut.
  std::vector<std::string> forty;
  for (int i = 0; i < 40; ++i)
    forty.push_back(i == 34 ? "/usr/share/applications/late.desktop" : home + "/f" + std::to_string(i));
  auto watch = collector();
  watch.handleEvents(forty, std::vector<uint32_t>(40, 0), 0);
  auto batch = watch.flush(1'000'000);
  ASSERT_TRUE(batch);
  EXPECT_EQ(batch->paths.size(), 32u);
  // The first paths are kept and the later ones dropped: f0 to f31 make 32.
  EXPECT_EQ(batch->paths.back(), home + "/f31");
  EXPECT_TRUE(batch->applicationsChanged);

  std::vector<std::string> twenty(20, home + "/first"), second(20, home + "/second");
  watch.handleEvents(twenty, std::vector<uint32_t>(20, 0), 2'000'000);
  watch.handleEvents(second, std::vector<uint32_t>(20, 0), 2'000'001);
  batch = watch.flush(3'000'000);
  ASSERT_TRUE(batch);
  // Repeated paths are not merged. The first call fills 20 places and the second gets the
  // remaining 12 of the 32.
  EXPECT_EQ(std::count(batch->paths.begin(), batch->paths.end(), home + "/first"), 20);
  EXPECT_EQ(std::count(batch->paths.begin(), batch->paths.end(), home + "/second"), 12);
}

// The real watcher, on a fixture tree with short delays.
class Batches {
 public:
  // Meant as the watcher's callback, which can run while the test thread waits, hence the lock and
  // the wake-up.
  void add(const DiskChangeBatch& batch) {
    std::lock_guard lock(mutex_);
    batches_.push_back(batch);
    changed_.notify_all();
  }
  // Waits (up to a generous limit, never asserted as a time) for a batch
  // that satisfies `want`.
  // Only batches from the `first` on count.
  bool waitFor(const std::function<bool(const DiskChangeBatch&)>& want, size_t first = 0) {
    std::unique_lock lock(mutex_);
    // The condition is checked before the first sleep, so a batch that arrived earlier counts as
    // well. After 30 seconds without a match the result is false.
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] {
      // The size check comes first because the iterator below would otherwise point past the end
      // when fewer than `first` batches have arrived.
      return batches_.size() > first &&
             std::any_of(batches_.begin() + static_cast<std::ptrdiff_t>(first), batches_.end(), want);
    });
  }
  // Taken before an action, this number can be passed to waitFor as `first`, so that older batches
  // cannot satisfy the wait.
  size_t count() {
    std::lock_guard lock(mutex_);
    return batches_.size();
  }
  // Returns a copy made under the lock, so the caller can go through it while new batches come in.
  // `first` must not be greater than count().
  std::vector<DiskChangeBatch> since(size_t first) {
    std::lock_guard lock(mutex_);
    return {batches_.begin() + static_cast<std::ptrdiff_t>(first), batches_.end()};
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<DiskChangeBatch> batches_;
};

// The watcher's folders on a fixture: the system's and the home's app
// folders, the user's desktop entries and the home's Trash.
DiskWatcher::Options fixtureOptions(test::TempTree& tree) {
  DiskWatcher::Options options =
      DiskWatcher::Options::standard({tree.path("usr/share/applications"), tree.path("home/Applications"),
                                      tree.path("home/.local/share/applications")},
                                     {tree.path("home/.local/share/Trash")});
  // No delay and no gap, so a change is delivered without the waits tested above.
  options.timing = {0, 0};
  return options;
}

// Looks for the exact path, so a change reported for a parent folder does not count.
bool holds(const DiskChangeBatch& batch, const std::string& path) {
  return std::count(batch.paths.begin(), batch.paths.end(), path) > 0;
}

TEST(DiskWatcher, WatchesTheAppsFoldersAndTheTrashNotTheHome) {
  test::TempTree tree;
  tree.dir("usr/share/applications");
  tree.dir("home/.local/share/applications");
  tree.dir("home/.local/share/Trash/files");
  tree.dir("home/.local/share/Trash/info");
  // Three hundred folders spread over ten parents, by the last digit of their number; watching the
  // home recursively would show at once in the watch count.
  for (int i = 0; i < 300; ++i) tree.dir("home/Documents/" + std::to_string(i % 10) + "/" + std::to_string(i));
  Batches batches;
  // The callback refers to batches, which is declared first and so is destroyed after the watcher.
  DiskWatcher watcher(fixtureOptions(tree), [&](const DiskChangeBatch& batch) { batches.add(batch); });
  ASSERT_TRUE(watcher.start());
  // The system's and the home's desktop entries, the Trash with files/ and info/, and
  // the home itself for its Applications folder still to come: the 300
  // folders of Documents cost nothing.
  EXPECT_EQ(watcher.watchCount(), 6u);

  // Written before the other files, so a watch on Documents would have had time to report it by
  // the final check. Folder 13 exists under 3 because 13 % 10 is 3.
  tree.file("home/Documents/3/13/note.txt", "x");
  tree.file("usr/share/applications/foo.desktop", "[Desktop Entry]");
  ASSERT_TRUE(batches.waitFor([](const DiskChangeBatch& b) { return b.applicationsChanged; }));
  tree.file("home/.local/share/Trash/files/gone.txt", "x");
  ASSERT_TRUE(batches.waitFor([](const DiskChangeBatch& b) { return b.trashChanged; }));
  tree.file("home/.local/share/applications/tool.desktop", "[Desktop Entry]");
  ASSERT_TRUE(batches.waitFor(
      [&](const DiskChangeBatch& b) { return holds(b, tree.path("home/.local/share/applications/tool.desktop")); }));
  // An AppImage folder made later is watched from then on.
  tree.dir("home/Applications");
  // The folder has to be reported before a file is put into it; the next wait then shows that the
  // new folder itself is watched.
  ASSERT_TRUE(batches.waitFor([&](const DiskChangeBatch& b) { return holds(b, tree.path("home/Applications")); }));
  tree.file("home/Applications/Tool.AppImage", "x");
  ASSERT_TRUE(batches.waitFor([&](const DiskChangeBatch& b) {
    return holds(b, tree.path("home/Applications/Tool.AppImage")) && b.applicationsChanged;
  }));
  // Stopped before the batches are gone through, so the list is final.
  watcher.stop();
  // Nothing of the rest of the home came through.
  for (const DiskChangeBatch& batch : batches.since(0))
    for (const std::string& path : batch.paths) EXPECT_FALSE(pathIsWithin(path, tree.path("home/Documents"))) << path;
}

TEST(DiskWatcher, ATrashMadeLaterIsWatched) {
  test::TempTree tree;
  // The parent exists but the Trash does not, so its creation has to be noticed from a folder
  // above it.
  tree.dir("home/.local/share");
  Batches batches;
  DiskWatcher watcher(fixtureOptions(tree), [&](const DiskChangeBatch& batch) { batches.add(batch); });
  ASSERT_TRUE(watcher.start());
  // This lands in a folder above the missing Trash. Such a folder matters only for the Trash
  // appearing in it, so its other files must not be reported.
  tree.file("home/.local/share/unrelated.txt", "x");
  tree.dir("home/.local/share/Trash/files");
  ASSERT_TRUE(batches.waitFor([](const DiskChangeBatch& b) { return b.trashChanged; }));
  const size_t before = batches.count();
  // The Trash was already reported once; this file shows that the new files folder is watched too,
  // and not just that its creation was seen.
  tree.file("home/.local/share/Trash/files/later.txt", "x");
  ASSERT_TRUE(batches.waitFor(
      [&](const DiskChangeBatch& b) { return holds(b, tree.path("home/.local/share/Trash/files/later.txt")); }));
  for (const DiskChangeBatch& batch : batches.since(0))
    EXPECT_FALSE(holds(batch, tree.path("home/.local/share/unrelated.txt")));
  EXPECT_GT(batches.count(), before);
}

TEST(DiskWatcher, ARemovedAppsFolderIsReadAgainAndWatchedWhenItComesBack) {
  test::TempTree tree;
  tree.dir("home");
  tree.dir("usr/share/applications");
  Batches batches;
  DiskWatcher watcher(fixtureOptions(tree), [&](const DiskChangeBatch& batch) { batches.add(batch); });
  ASSERT_TRUE(watcher.start());
  // rmdir removes only an empty folder, and this one has had nothing put into it.
  ASSERT_EQ(::rmdir(tree.path("usr/share/applications").c_str()), 0);
  EXPECT_TRUE(batches.waitFor([](const DiskChangeBatch& b) { return b.mustRescan && b.applicationsChanged; }));
  // Batches up to here belong to the removal. The wait below skips them, so a path reported for
  // the folder going away cannot pass for its return.
  const size_t gone = batches.count();
  tree.dir("usr/share/applications");
  // Its coming back is seen, and from then on what lands in it.
  ASSERT_TRUE(
      batches.waitFor([&](const DiskChangeBatch& b) { return holds(b, tree.path("usr/share/applications")); }, gone));
  tree.file("usr/share/applications/bar.desktop", "[Desktop Entry]");
  EXPECT_TRUE(batches.waitFor(
      [&](const DiskChangeBatch& b) { return holds(b, tree.path("usr/share/applications/bar.desktop")); }));
}

TEST(DiskWatcher, NothingIsDeliveredAfterStopReturns) {
  test::TempTree tree;
  tree.dir("home");
  tree.dir("usr/share/applications");
  Batches batches;
  DiskWatcher::Options options = fixtureOptions(tree);
  options.timing = {60'000, 60'000};  // a batch is still being collected when it stops
  DiskWatcher watcher(options, [&](const DiskChangeBatch& batch) { batches.add(batch); });
  ASSERT_TRUE(watcher.start());
  tree.file("usr/share/applications/a", "x");
  // The change above is still held back by the 60 second delay; stopping drops it instead of
  // delivering it early.
  watcher.stop();
  EXPECT_FALSE(watcher.isRunning());
  // Stopping gives up all the watches, and the count goes back to zero.
  EXPECT_EQ(watcher.watchCount(), 0u);
  EXPECT_EQ(batches.count(), 0u);
  // It can start again.
  EXPECT_TRUE(watcher.start());
  watcher.stop();
}

}  // namespace
}  // namespace bm
