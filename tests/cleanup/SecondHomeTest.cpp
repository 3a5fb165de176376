/*
 * Sets up two homes side by side and runs walks, planners and removals against them, to show that
 * what is read, kept out or deleted follows the path policy passed in. The first test is a table:
 * each row turns what it saw into a short string, and one loop runs the row under both policies.
 * The second test deletes for real, with the second home's policy alone, then looks at files in
 * both homes. Both rest on the tree that SetUp builds, where the same relative paths exist in each
 * home.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cleanup/CacheRemoval.h"
#include "cleanup/CacheSelectionPlanner.h"
#include "cleanup/CatalogMeasure.h"
#include "cleanup/CleanPlanBuilder.h"
#include "cleanup/CleaningService.h"
#include "cleanup/CleanupHomeFixture.h"
#include "fs/CoreFileSystem.h"
#include "fs/PathPolicy.h"
#include "platform/FileStatus.h"
#include "support/FixturePaths.h"

namespace bm {
namespace {

// The process's home is the fixture's; a second home beside it has the same
// layout. Every walk and planner given the second home's policy expands "~"
// to that home and keeps its personal folders out; given the process's
// policy, the second home's Documents are just another folder.
class SecondHomeTest : public test::CleanupHomeFixture {
 protected:
  void SetUp() override {
    CleanupHomeFixture::SetUp();
    other = tree.dir("other");
    otherPolicy = test::pathsOf(other);
    // Sizes apart, so a measurement tells which home it read.
    homeBlob = tree.sizedFile("home/.cache/app/blob", 8192);
    otherBlob = tree.sizedFile("other/.cache/app/blob", 65536);
    // Both homes hold the same personal file, so its treatment can't depend on what is in it.
    for (const std::string& root : {std::string("home/"), std::string("other/")})
      tree.sizedFile(root + "Documents/cv.odt", 8192);
  }

  std::string other, homeBlob, otherBlob;
  std::shared_ptr<const PathPolicy> otherPolicy;
};

// What one walk or planner saw, as text: the path it chose, the home it
// measured, or whether it counted the second home's Documents.
struct Case {
  std::string name;
  // The second argument is the second home's path in both runs. Only the policy differs between
  // them, so a different answer can come from nothing else.
  std::function<std::string(const PathPolicy&, const std::string& other)> run;
  std::string seenWithOtherPolicy;
  std::string seenWithProcessPolicy;
};

// Zero stands for a folder that was not entered. That works because cv.odt holds 8192 bytes: a
// walk that does read Documents has something to add up.
std::string counted(uint64_t bytes) {
  return bytes > 0 ? "counted" : "left out";
}

TEST_F(SecondHomeTest, EveryWalkAndPlannerJudgesByTheHomeItWasGiven) {
  // `blocks` counts 512-byte units, so this is the space allocated on disk, which can differ from
  // the 8192 and 65536 bytes written. The catalogue row compares its total with these figures
  // exactly.
  const uint64_t homeBytes = statPath(homeBlob)->blocks * 512;
  const uint64_t otherBytes = statPath(otherBlob)->blocks * 512;
  // With equal sizes the catalogue row would answer "the second home" under either policy, as it
  // tests that one first.
  ASSERT_NE(homeBytes, otherBytes);
  // The path keeps its "~", so each policy expands it for itself; an absolute path would hide
  // which home was used.
  const Target cache = target("app", {spec("app", "~/.cache/app")});
  const std::vector<Case> cases = {
      {"the footprint walk",
       [](const PathPolicy& p, const std::string& o) {
         std::vector<std::string> warnings;
         return counted(CoreFileSystem::measureFolder(p, o + "/Documents", {}, warnings));
       },
       "left out", "counted"},
      {"the clean candidate walk",
       [](const PathPolicy& p, const std::string& o) {
         HardlinkLedger ledger;
         auto inspection = CoreFileSystem::inspectCleanCandidate(p, o, o, {}, ledger, {});
         // The candidate is the whole second home. Its own policy keeps Documents out, which
         // leaves the inspection incomplete; an empty result reads as "incomplete" too.
         return std::string(inspection && inspection->isComplete ? "complete" : "incomplete");
       },
       "incomplete", "complete"},
      {"the inventory tree",
       [](const PathPolicy& p, const std::string& o) {
         // `parent` has to live until the tree is built, since the entry is addressed by name
         // relative to its descriptor.
         auto parent = CoreFileSystem::openParent(o);
         auto status = CoreFileSystem::statEntry(parent->fd.get(), parent->name, o);
         HardlinkLedger ledger;
         bool finished = true;
         int retained = 0;
         InventoryNode tree = CoreFileSystem::buildInventoryTree(
             p, parent->fd.get(), parent->name, o, *status, 0, ledger,
             std::chrono::system_clock::now() + std::chrono::hours(1), finished, retained, 4, 20000, 0);
         // Documents lies directly under the root of the walk, so looking at the first level of
         // children is enough.
         for (const InventoryNode& child : tree.children)
           if (child.name == "Documents") return std::string("counted");
         return std::string("left out");
       },
       "left out", "counted"},
      {"the catalogue measuring",
       [&](const PathPolicy& p, const std::string&) {
         ClosureProgressCallback callback([](const ProgressEvent&) {});
         const uint64_t bytes = measureCatalogTargets(p, {cache}, callback).totalBytes;
         // A total that fits neither home, zero included, becomes "?" and fails the row under both
         // policies.
         return std::string(bytes == otherBytes ? "the second home" : bytes == homeBytes ? "the process's home" : "?");
       },
       "the second home", "the process's home"},
      {"the cache selection",
       [&cache](const PathPolicy& p, const std::string&) {
         ClosureProgressCallback callback([](const ProgressEvent&) {});
         const CacheSelection selection = planCacheSelections(p, {cache}, callback);
         // Calling front() on an empty vector is undefined, so an empty selection becomes "none"
         // and shows up as a plain mismatch.
         return selection.candidates.empty() ? std::string("none") : selection.candidates.front().path;
       },
       other + "/.cache/app", home + "/.cache/app"},
      {"the clean plan",
       [&cache](const PathPolicy& p, const std::string&) {
         ClosureProgressCallback callback([](const ProgressEvent&) {});
         const CleanPlan plan = buildCleanPlan(p, {cache}, callback);
         return plan.paths.empty() ? std::string("none") : plan.paths.front().url;
       },
       other + "/.cache/app", home + "/.cache/app"},
      {"the cleaner's scope test",
       [](const PathPolicy& p, const std::string& o) {
         auto paths = std::make_shared<const PathPolicy>(p);
         try {
           // The check answers by throwing: returning at all means the path passed. A CleanerError
           // becomes "refused", while another kind of exception would fail the test.
           liveCleaningEngine(paths).checkScope(o + "/.cache/app");
           return std::string("may move");
         } catch (const CleanerError&) {
           return std::string("refused");
         }
       },
       "may move", "refused"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.run(*otherPolicy, other), c.seenWithOtherPolicy) << c.name;
    EXPECT_EQ(c.run(policy(), other), c.seenWithProcessPolicy) << c.name;
  }
}

// The removals given a second home's policy clean that home's cache, keep
// its personal folders, and never reach into the process's home.
TEST_F(SecondHomeTest, RemovalsStayInTheHomeTheyWereGiven) {
  test::RecordingCallback callback;
  // The process's home has a blob at the same place under "~", so expanding to the wrong home
  // would show twice: otherBlob would stay and homeBlob would go.
  const CleanResult result = cleanCachesInPlace(*otherPolicy, {target("app", {spec("app", "~/.cache/app")})}, callback);
  EXPECT_TRUE(result.errors.empty());
  EXPECT_FALSE(test::pathExists(otherBlob));
  EXPECT_TRUE(test::pathExists(homeBlob));

  tree.sizedFile("other/Projects/build/out.o", 8192);
  auto parent = CoreFileSystem::openParent(other);
  RemovalTally tally;
  ClosureProgressCallback quiet([](const ProgressEvent&) {});
  // The removal starts at the second home itself, with Documents and Projects both below it.
  // Projects has to go and cv.odt has to stay, which shows that the policy is applied inside the
  // tree as well as at its root.
  CoreFileSystem::removeTree(*otherPolicy, parent->fd.get(), parent->name, other, statFd(parent->fd.get())->device, 0,
                             other, {}, tally, true, quiet, [](const std::string&) {});
  EXPECT_FALSE(test::pathExists(other + "/Projects"));
  EXPECT_TRUE(test::pathExists(other + "/Documents/cv.odt"));
  EXPECT_TRUE(test::pathExists(homeBlob));
}

}  // namespace
}  // namespace bm
