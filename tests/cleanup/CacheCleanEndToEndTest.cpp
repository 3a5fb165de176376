#include <gtest/gtest.h>

#include <set>

#include "cleanup/Catalog.h"
#include "cleanup/CleaningError.h"
#include "cleanup/CleaningService.h"
#include "cleanup/CleanupHomeFixture.h"
#include "platform/FileStatus.h"
#include "platform/FreedesktopTrash.h"
#include "platform/Home.h"

namespace bm {
namespace {

// A clean of the catalogue over a fixture home, through the live engine and a
// Trash in the fixture's data folder, as the caches page runs it.
class CacheCleanEndToEndTest : public test::CleanupHomeFixture {
 protected:
  void SetUp() override {
    CleanupHomeFixture::SetUp();
    trash = std::make_unique<FreedesktopTrash>(homePolicy->paths().trash, [] { return std::vector<MountEntry>{}; });
    deps = file(".cache/deno/deps/x", 8192);
    locationData = file(".cache/deno/location_data/y", 4096);  // excluded by the catalogue
    yarn = file(".cache/yarn/v6/pkg", 4096);                   // its path is switched off
    npm = file(".npm/_cacache/index-v5/a", 8192);
    modules = file(".gradle/caches/modules-2/m", 8192);
    transforms = file(".gradle/caches/transforms/t", 4096);
    secret = file(".gradle/caches/credentials.properties", 100);  // secret-looking: protected
    precious = file("Documents/precious.txt", 100);
    link = tree.symlink(home + "/Documents", "home/.gradle/caches/link");
    pip = file(".cache/pip/p", 4096);  // its target is not ticked
  }

  // The catalogue with only the ticked targets enabled and some paths off.
  static std::vector<Target> chosen(const std::set<std::string>& ticked, const std::set<std::string>& pathsOff) {
    std::vector<Target> targets = catalogTargets(DistributionMode::direct);
    for (Target& t : targets) {
      t.enabled = ticked.count(t.id) > 0;
      for (PathSpec& p : t.paths)
        if (p.id && pathsOff.count(*p.id)) p.enabled = false;
    }
    return targets;
  }

  CleaningService service() {
    CleaningService::Engine engine = liveCleaningEngine(homePolicy);
    engine.plan = [this, live = engine.plan](const std::vector<Target>& targets, ProgressCallback& callback) {
      planned = live(targets, callback);
      return planned;
    };
    return CleaningService(engine, trash.get());
  }

  std::set<std::string> trashedOriginals() const {
    std::set<std::string> out;
    for (const TrashListing& item : trash->list()) out.insert(item.originalPath);
    return out;
  }

  std::unique_ptr<FreedesktopTrash> trash;
  CleanPlan planned;
  std::string deps, locationData, yarn, npm, modules, transforms, secret, precious, link, pip;
};

TEST_F(CacheCleanEndToEndTest, MovesExactlyThePlannedItemsAndReportsWhatItFreed) {
  const std::vector<Target> targets = chosen({"javascript_tools", "java_android"}, {"yarn_cache"});
  CleaningService cleaner = service();
  const CleanResult result = cleaner.clean(
      targets, {}, [] { return true; }, [](const ProgressEvent&) {});

  std::set<std::string> items;
  for (const CleanPath& item : planned.paths) items.insert(item.url);
  EXPECT_EQ(items, (std::set<std::string>{home + "/.cache/deno/deps", home + "/.gradle/caches/modules-2",
                                          home + "/.gradle/caches/transforms", home + "/.npm/_cacache"}));
  EXPECT_EQ(trashedOriginals(), items);
  for (const std::string& item : items) EXPECT_FALSE(test::pathExists(item)) << item;
  EXPECT_EQ(test::readFile(trash->homeTrash() + "/files/_cacache/index-v5/a").size(), 8192u);
  for (const std::string& kept : {locationData, yarn, secret, precious, link, pip, home + "/.gradle/caches"})
    EXPECT_TRUE(test::pathExists(kept)) << kept;

  EXPECT_EQ(result.filesRemoved, 4u);
  EXPECT_EQ(result.bytesRemoved, planned.physicalTotal());
  EXPECT_GE(result.bytesRemoved, 8192u + 8192 + 8192 + 4096);
  EXPECT_EQ(result.freeableBytes, planned.plannedFreeableBytes);
  EXPECT_EQ(result.errors, (std::vector<CleanError>{{link, "Symlinks are not allowed: " + link}}));
}

TEST_F(CacheCleanEndToEndTest, ACancelledCleanLeavesEverythingInPlace) {
  const std::vector<Target> targets = chosen({"javascript_tools", "java_android"}, {});
  CleaningService cleaner = service();
  int events = 0;
  try {
    cleaner.clean(
        targets, {}, [] { return true; },
        [&](const ProgressEvent&) {
          if (++events == 2) cleaner.cancel();  // while the second root is being checked
        });
    ADD_FAILURE() << "not cancelled";
  } catch (const CleaningError& error) {
    EXPECT_EQ(error.kind(), CleaningError::Kind::cancelled);
  }
  EXPECT_TRUE(trashedOriginals().empty());
  for (const std::string& kept : {deps, locationData, yarn, npm, modules, transforms, secret, link, pip})
    EXPECT_TRUE(test::pathExists(kept)) << kept;

  // The next clean of the same service starts afresh and moves them.
  const CleanResult again = cleaner.clean(
      targets, {}, [] { return true; }, [](const ProgressEvent&) {});
  EXPECT_EQ(again.filesRemoved, 5u);  // yarn's folder as well this time
  EXPECT_TRUE(test::pathExists(locationData));
}

// A chat app's caches are reached by its own entry and by the catch-all of
// any app's web view listed after it. Measured and moved entry by entry, as
// the Sweep's tiles do, each folder counts in the named app's entry only, and
// what each entry measured is what its clean moves, in either order.
TEST_F(CacheCleanEndToEndTest, AFolderTwoEntriesReachCountsAndMovesOnce) {
  const std::string slackData = file(".config/Slack/Cache/Cache_Data/f", 8192);
  const std::string slackGpu = file(".config/Slack/GPUCache/g", 4096);
  const std::string otherGpu = file(".config/SomeApp/GPUCache/h", 4096);
  const std::string messaging = "messaging_caches", desktop = "desktop_app_caches";
  auto measured = [&](const std::set<std::string>& ticked) {
    return service().scan(chosen(ticked, {}), [](const ProgressEvent&) {});
  };
  auto bytesOf = [](const ScanResult& result, const std::string& id) {
    for (const TargetSize& size : result.perTargetBytes)
      if (size.targetId == id) return size.bytes;
    return uint64_t{0};
  };
  const ScanResult both = measured({messaging, desktop});
  const uint64_t chat = bytesOf(measured({messaging}), messaging);
  const uint64_t apps = bytesOf(measured({desktop}), desktop);
  EXPECT_EQ(bytesOf(both, messaging), chat);
  EXPECT_EQ(bytesOf(both, desktop), apps);
  EXPECT_EQ(both.totalBytes, chat + apps);
  EXPECT_GE(chat, 8192u + 4096);
  EXPECT_GE(apps, 4096u);
  EXPECT_LT(apps, 8192u + 4096);

  for (const std::vector<std::string>& order :
       {std::vector<std::string>{desktop, messaging}, std::vector<std::string>{messaging, desktop}}) {
    SCOPED_TRACE(order.front() + " first");
    for (const std::string& path : {slackData, slackGpu, otherGpu}) file(path.substr(home.size() + 1), 4096);
    uint64_t moved = 0;
    for (const std::string& id : order) {
      const uint64_t expected = bytesOf(measured({id}), id);
      const CleanResult result = service().clean(
          chosen({id}, {}), {}, [] { return true; }, [](const ProgressEvent&) {});
      EXPECT_EQ(result.bytesRemoved, expected) << id;
      EXPECT_TRUE(result.errors.empty()) << id;
      moved += result.bytesRemoved;
    }
    for (const std::string& path : {slackData, slackGpu, otherGpu}) EXPECT_FALSE(test::pathExists(path)) << path;
    EXPECT_GT(moved, 0u);
  }
}

}  // namespace
}  // namespace bm
