/*
 * Checks that FootprintWalks, which measures several roots with a number of workers, gives the
 * same answer as walking those roots one by one. The fixture computes the reference with
 * walkFootprint and one shared ledger, then brings both outcomes into the same comparable form.
 * Results are read after run has returned, by the index of the root in the list. Further cases
 * cover a root that cannot be opened and a stop in the middle of a run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stop_token>

#include "base/CleanerError.h"
#include "fs/CoreFileSystem.h"
#include "fs/FootprintWalks.h"
#include "fs/FsTestHelpers.h"
#include "fs/HomeFixture.h"
#include "fs/WorkHandout.h"

namespace bm {
namespace {

// Eager: walking workers hand out every subfolder they meet.
WorkHandout handoutOf(bool eager) {
  // The choice changes how folders are spread over the workers and must not change a result, so
  // tests run both ways.
  return eager ? WorkHandout::always : WorkHandout::whenIdle;
}

// The outcome of one root in a form that both ways of walking can fill. The defaulted comparison
// looks at the warnings element by element, which is why both sides sort them first.
struct Walked {
  uint64_t bytes = 0;
  bool reached = false;
  std::vector<std::string> warnings;  // sorted: parts of a root end in any order
  bool operator==(const Walked&) const = default;
};

class FootprintWalksTest : public test::HomeFixture {
 protected:
  // The roots one after another with one ledger, as a single worker walks them.
  std::vector<Walked> oneAfterAnother(const std::vector<FootprintRoot>& roots, uint64_t& visited) {
    // Shared by the roots in list order: a file linked into two of them is counted in the earlier
    // one and adds 0 to the later.
    HardlinkLedger ledger;
    std::vector<Walked> walked;
    for (const FootprintRoot& root : roots) {
      Walked one;
      // Empty when the folder above the root does not exist. The root then stays unreached, with 0
      // bytes and no warning.
      std::optional<OpenedParent> parent = CoreFileSystem::openParent(root.path);
      if (parent) {
        one.reached = true;
        try {
          CoreFileSystem::walkFootprint(policy(), parent->fd.get(), parent->name, root.path,
                                        statFd(parent->fd.get())->device, 0, {}, one.warnings, root.path,
                                        root.exclusions, ledger, {}, one.bytes);
        } catch (const CleanerError& error) {
          // An error that ends the walk of one root is kept as its warning, and the loop goes on
          // to the next root.
          one.warnings.push_back(error.message());
        }
      }
      std::sort(one.warnings.begin(), one.warnings.end());
      walked.push_back(std::move(one));
    }
    visited = ledger.visited;
    return walked;
  }

  static std::vector<Walked> sideBySide(FootprintWalks& walks) {
    std::vector<Walked> walked;
    for (size_t i = 0; i < walks.roots().size(); ++i) {
      // Bytes come from their own accessor and the rest from the result of the same index, so the
      // order of roots is the order of the reference list.
      Walked one{walks.bytes(i), walks.result(i).reached, walks.result(i).warnings};
      std::sort(one.warnings.begin(), one.warnings.end());
      walked.push_back(std::move(one));
    }
    return walked;
  }
};

// Links between roots count in the first root that reaches them, whichever
// worker meets them first; excluded, protected and linked entries, too deep
// chains and unreadable folders are told as one walk tells them.
TEST_F(FootprintWalksTest, SharedWalksCountWhatOneWalkAfterAnotherCounts) {
  // Six branches with files of 4096 to 20480 bytes give several workers something to share out,
  // and the differing sizes make a lost file visible in the sum.
  for (int folder = 0; folder < 6; ++folder)
    for (int file = 0; file < 5; ++file)
      tree.sizedFile("home/c/a/d" + std::to_string(folder) + "/sub/f" + std::to_string(file), 4096 * (file + 1));
  tree.sizedFile("home/c/b/linked", 40960);
  tree.hardlink("home/c/b/linked", "home/c/a/d5/sub/deep-link");  // root a comes first
  tree.hardlink("home/c/b/linked", "home/c/b/again");
  tree.sizedFile("home/c/b/skip/x", 8192);
  tree.sizedFile("home/c/b/credentials", 8192);
  tree.symlink("../a", "home/c/b/link");
  // With deep as level 0, the 257th n lies past the limit of 256. The walk warns there and does
  // not reach the file at the end.
  std::string deep = "home/c/deep";
  for (int level = 0; level < 258; ++level) deep += "/n";
  tree.sizedFile(deep + "/end", 4096);
  tree.sizedFile("home/c/single", 12288);
  const std::vector<FootprintRoot> roots = {{home + "/c/a", {}},
                                            {home + "/c/b", {"skip"}},
                                            {home + "/c/missing/below", {}},
                                            {home + "/c/deep", {}},
                                            {home + "/c/single", {}}};
  uint64_t expectedVisited = 0;
  const std::vector<Walked> expected = oneAfterAnother(roots, expectedVisited);
  ASSERT_GT(expected[0].bytes, 0u);
  EXPECT_EQ(expected[1].bytes, 0u);  // its link counted in a, the excluded and the sensitive left out
  EXPECT_FALSE(expected[2].reached);
  EXPECT_FALSE(expected[3].warnings.empty());

  for (const bool eager : {false, true})
    for (const int workers : {1, 2, 8}) {
      // Built anew for each of the six combinations, so no count or link sighting carries over
      // from the run before.
      FootprintWalks walks(policy(), roots, {});
      std::mutex lock;
      std::vector<int> started(roots.size(), 0), finished(roots.size(), 0);
      FootprintWalks::Events events;
      // Workers may call the events at the same time, so the counters are changed under the lock.
      events.started = [&](size_t root) {
        std::lock_guard guard(lock);
        ++started[root];
      };
      events.finished = [&](size_t root) {
        std::lock_guard guard(lock);
        ++finished[root];
      };
      walks.run(workers, events, handoutOf(eager));
      EXPECT_EQ(sideBySide(walks), expected) << "eager " << eager << ", workers " << workers;
      EXPECT_EQ(walks.visited(), expectedVisited);
      // The root with the missing parent is not started but is still finished. Code that waits for
      // the roots must count the finished events, not pairs of both.
      EXPECT_EQ(started, (std::vector<int>{1, 1, 0, 1, 1}));
      EXPECT_EQ(finished, (std::vector<int>{1, 1, 1, 1, 1}));
    }
}

TEST_F(FootprintWalksTest, ARootBehindALinkFailsAndTheOthersAreStillWalked) {
  tree.sizedFile("home/real/cache/f", 8192);
  tree.symlink("real", "home/alias");
  const std::string counted = tree.sizedFile("home/other/f", 8192);
  FootprintWalks walks(policy(), {{home + "/alias/cache", {}}, {home + "/other", {}}}, {});
  walks.run(4);
  // A link among the ancestors is stored as the root's failure instead of being thrown out of run,
  // so the second root still gets its bytes.
  ASSERT_TRUE(walks.result(0).failure);
  EXPECT_FALSE(walks.result(0).reached);
  EXPECT_EQ(walks.bytes(0), 0u);
  EXPECT_EQ(walks.bytes(1), test::physicalBytes(counted));
}

TEST_F(FootprintWalksTest, AStopEndsTheRunWithACancellationAndClosesEverything) {
  for (int i = 0; i < 40; ++i) tree.sizedFile("home/s/d" + std::to_string(i) + "/f", 4096);
  const int descriptorsBefore = test::openDescriptorCount();
  for (const bool eager : {false, true}) {
    std::stop_source stop;
    // The second root lies inside the first, so the stop also meets overlapping roots.
    FootprintWalks walks(policy(), {{home + "/s", {}}, {home + "/s/d3", {}}}, stop.get_token());
    FootprintWalks::Events events;
    // The stop comes from inside the run, as soon as a root is started, and run must then throw to
    // its caller.
    events.started = [&](size_t) { stop.request_stop(); };
    const CleanerError error = test::thrownBy([&] { walks.run(4, events, handoutOf(eager)); });
    EXPECT_TRUE(error.isCancellation());
  }
  // Compared after the loop, when the walks of both rounds have been destroyed.
  EXPECT_EQ(test::openDescriptorCount(), descriptorsBefore);
}

}  // namespace
}  // namespace bm
