#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "companion/DiskWatcher.h"
#include "support/TempTree.h"

namespace bm {
namespace {

const std::string home = "/home/ana";

DiskChangeCollector collector(int64_t now = 0) {
  return DiskChangeCollector({"/Applications", home + "/Applications"}, {home + "/.local/share/Trash"}, now, {});
}

TEST(DiskWatcher, NormalisedPaths) {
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
  const Case cases[] = {
      {"/Applications", true, false},
      {home + "/Applications/Bar.app", true, false},
      {"/ApplicationsOld/x", false, false},
      {home + "/.local/share/Trash", false, true},
      {home + "/.local/share/Trash/files/a.txt", false, true},
      {home + "/.local/share/TrashBin", false, false},
      {"/media/usb/.Trash-1000/files/x", false, false},
      {home + "/Documents/x", false, false},
  };
  for (const Case& c : cases) {
    auto watch = collector();
    watch.handleEvents({c.path}, {0}, 0);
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
    EXPECT_EQ(*batch, (DiskChangeBatch{{}, true, true, true})) << flag;
  }
  for (uint32_t flag : {0x08u, 0x10u}) {
    auto watch = collector();
    watch.handleEvents({home + "/x"}, {flag}, 0);
    EXPECT_FALSE(watch.flush(1'000'000)->mustRescan);
  }
}

TEST(DiskWatcher, TheFirstBatchWaitsTheShortDelayAndLaterOnesTheGap) {
  auto watch = collector(0);
  watch.handleEvents({home + "/a"}, {0}, 100'000);
  EXPECT_EQ(watch.flushDeadline(), 103'000);
  EXPECT_FALSE(watch.flush(102'999));
  ASSERT_TRUE(watch.flush(103'000));
  EXPECT_FALSE(watch.flushDeadline());

  // Ten seconds after a delivery: delivered 45 s after that delivery; what
  // comes meanwhile joins the same batch.
  watch.handleEvents({home + "/b"}, {0}, 113'000);
  EXPECT_EQ(watch.flushDeadline(), 148'000);
  watch.handleEvents({"/Applications/X.app"}, {0}, 120'000);
  watch.handleEvents({home + "/.local/share/Trash/files/y"}, {0}, 130'000);
  auto batch = watch.flush(148'000);
  ASSERT_TRUE(batch);
  EXPECT_EQ(batch->paths,
            (std::vector<std::string>{home + "/b", "/Applications/X.app", home + "/.local/share/Trash/files/y"}));
  EXPECT_TRUE(batch->applicationsChanged);
  EXPECT_TRUE(batch->trashChanged);
  EXPECT_FALSE(batch->mustRescan);
}

TEST(DiskWatcher, ABatchHoldsAtMost32PathsButEveryPathIsClassified) {
  std::vector<std::string> forty;
  for (int i = 0; i < 40; ++i) forty.push_back(i == 34 ? "/Applications/Late.app" : home + "/f" + std::to_string(i));
  auto watch = collector();
  watch.handleEvents(forty, std::vector<uint32_t>(40, 0), 0);
  auto batch = watch.flush(1'000'000);
  ASSERT_TRUE(batch);
  EXPECT_EQ(batch->paths.size(), 32u);
  EXPECT_EQ(batch->paths.back(), home + "/f31");
  EXPECT_TRUE(batch->applicationsChanged);

  std::vector<std::string> twenty(20, home + "/first"), second(20, home + "/second");
  watch.handleEvents(twenty, std::vector<uint32_t>(20, 0), 2'000'000);
  watch.handleEvents(second, std::vector<uint32_t>(20, 0), 2'000'001);
  batch = watch.flush(3'000'000);
  ASSERT_TRUE(batch);
  EXPECT_EQ(std::count(batch->paths.begin(), batch->paths.end(), home + "/first"), 20);
  EXPECT_EQ(std::count(batch->paths.begin(), batch->paths.end(), home + "/second"), 12);
}

// The real watcher, on a fixture tree with short delays.
class Batches {
 public:
  void add(const DiskChangeBatch& batch) {
    std::lock_guard lock(mutex_);
    batches_.push_back(batch);
    changed_.notify_all();
  }
  // Waits (up to a generous limit, never asserted as a time) for a batch
  // that satisfies `want`.
  bool waitFor(const std::function<bool(const DiskChangeBatch&)>& want) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30),
                             [&] { return std::any_of(batches_.begin(), batches_.end(), want); });
  }
  size_t count() {
    std::lock_guard lock(mutex_);
    return batches_.size();
  }
  std::vector<DiskChangeBatch> since(size_t first) {
    std::lock_guard lock(mutex_);
    return {batches_.begin() + static_cast<std::ptrdiff_t>(first), batches_.end()};
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<DiskChangeBatch> batches_;
};

DiskWatcher::Options fixtureOptions(test::TempTree& tree) {
  DiskWatcher::Options options = DiskWatcher::Options::standard(
      tree.path("home"), {tree.path("Applications"), tree.path("home/Applications")},
      {tree.path("home/.local/share/Trash")}, {tree.path("home/.local/share/Brindlemoor")});
  options.timing = {0, 0};
  return options;
}

TEST(DiskWatcher, SeesChangesInNewAndOldFoldersAndNotInExcludedOnes) {
  test::TempTree tree;
  tree.dir("home/Documents/deep/er");
  tree.dir("home/.cache/x");
  tree.dir("home/.local/share/Brindlemoor");
  tree.dir("home/.local/share/Trash/files");
  tree.dir("Applications");
  Batches batches;
  DiskWatcher watcher(fixtureOptions(tree), [&](const DiskChangeBatch& batch) { batches.add(batch); });
  ASSERT_TRUE(watcher.start());
  ASSERT_TRUE(watcher.waitUntilWatching(std::chrono::seconds(30)));
  EXPECT_GT(watcher.watchCount(), 0u);

  tree.file("home/Documents/deep/er/note.txt", "x");
  ASSERT_TRUE(batches.waitFor([&](const DiskChangeBatch& b) {
    return std::count(b.paths.begin(), b.paths.end(), tree.path("home/Documents/deep/er/note.txt")) > 0;
  }));
  tree.dir("Applications/Foo.app");
  ASSERT_TRUE(batches.waitFor([](const DiskChangeBatch& b) { return b.applicationsChanged; }));
  tree.file("home/.local/share/Trash/files/gone.txt", "x");
  ASSERT_TRUE(batches.waitFor([](const DiskChangeBatch& b) { return b.trashChanged; }));
  // A folder made after the start is watched too, and so are folders made
  // inside it.
  auto seen = [&](const std::string& relative) {
    return batches.waitFor(
        [&](const DiskChangeBatch& b) { return std::count(b.paths.begin(), b.paths.end(), tree.path(relative)) > 0; });
  };
  tree.dir("home/New");
  ASSERT_TRUE(seen("home/New"));
  tree.dir("home/New/inner");
  ASSERT_TRUE(seen("home/New/inner"));
  tree.file("home/New/inner/later.txt", "x");
  ASSERT_TRUE(seen("home/New/inner/later.txt"));

  // Our own folder and the busy caches never wake it.
  watcher.stop();
  DiskWatcher quiet(fixtureOptions(tree), [&](const DiskChangeBatch& batch) { batches.add(batch); });
  ASSERT_TRUE(quiet.start());
  ASSERT_TRUE(quiet.waitUntilWatching(std::chrono::seconds(30)));
  const size_t before = batches.count();
  tree.file("home/.local/share/Brindlemoor/companion.json", "{}");
  tree.file("home/.cache/x/blob", "x");
  tree.file("home/marker", "x");
  ASSERT_TRUE(batches.waitFor([&](const DiskChangeBatch& b) {
    return std::count(b.paths.begin(), b.paths.end(), tree.path("home/marker")) > 0;
  }));
  quiet.stop();
  // The marker may arrive as more than one batch (its creation and its
  // write), but nothing else may.
  for (const DiskChangeBatch& batch : batches.since(before)) {
    for (const std::string& path : batch.paths) EXPECT_EQ(path, tree.path("home/marker"));
    EXPECT_FALSE(batch.applicationsChanged || batch.trashChanged || batch.mustRescan);
  }
}

TEST(DiskWatcher, TheWatchCapAsksForARescan) {
  test::TempTree tree;
  for (int i = 0; i < 5; ++i) tree.dir("home/d" + std::to_string(i));
  Batches batches;
  DiskWatcher::Options options = fixtureOptions(tree);
  options.watchCap = 3;
  DiskWatcher watcher(options, [&](const DiskChangeBatch& batch) { batches.add(batch); });
  ASSERT_TRUE(watcher.start());
  EXPECT_TRUE(batches.waitFor([](const DiskChangeBatch& b) { return b.mustRescan && b.applicationsChanged; }));
}

TEST(DiskWatcher, ARemovedRootIsARootChange) {
  test::TempTree tree;
  tree.dir("home");
  tree.dir("Applications");
  Batches batches;
  DiskWatcher watcher(fixtureOptions(tree), [&](const DiskChangeBatch& batch) { batches.add(batch); });
  ASSERT_TRUE(watcher.start());
  ASSERT_TRUE(watcher.waitUntilWatching(std::chrono::seconds(30)));
  ASSERT_EQ(::rmdir(tree.path("Applications").c_str()), 0);
  EXPECT_TRUE(batches.waitFor([](const DiskChangeBatch& b) { return b.mustRescan; }));
}

TEST(DiskWatcher, NothingIsDeliveredAfterStopReturns) {
  test::TempTree tree;
  tree.dir("home");
  Batches batches;
  DiskWatcher::Options options = fixtureOptions(tree);
  options.timing = {60'000, 60'000};  // a batch is still being collected when it stops
  DiskWatcher watcher(options, [&](const DiskChangeBatch& batch) { batches.add(batch); });
  ASSERT_TRUE(watcher.start());
  ASSERT_TRUE(watcher.waitUntilWatching(std::chrono::seconds(30)));
  tree.file("home/a", "x");
  watcher.stop();
  EXPECT_FALSE(watcher.isRunning());
  EXPECT_EQ(batches.count(), 0u);
  // It can start again.
  EXPECT_TRUE(watcher.start());
  watcher.stop();
}

}  // namespace
}  // namespace bm
