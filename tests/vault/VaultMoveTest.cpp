#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "fs/ProtectedPlaces.h"
#include "platform/FreedesktopTrash.h"
#include "platform/HomePaths.h"
#include "support/FixturePaths.h"
#include "support/ScriptedTrash.h"
#include "support/TempTree.h"
#include "vault/ReclaimJournal.h"
#include "vault/VaultPolicy.h"
#include "vault/VaultRules.h"
#include "vault/VaultService.h"

namespace bm {
namespace {

// Plans with a policy for a fixture home and moves into a fixture Trash, as
// the app's service does with the default ones.
class VaultMoveTest : public ::testing::Test {
 protected:
  VaultPolicy policy() {
    std::vector<std::string> roots;
    for (const std::string& root : systemFolders())
      if (root != "/tmp") roots.push_back(root);
    return VaultPolicy(test::pathsOf(home), roots, VCSIgnoreCheck{});
  }
  VaultService service() {
    return VaultService([this](const std::vector<std::string>& paths, const std::vector<std::string>& roots,
                               const VaultMeterRef& meter) { return policy().makePlan(paths, roots, meter); },
                        [this](const VaultPlanItem& item, const std::string& nonce, const VaultMeterRef& meter) {
                          policy().revalidate(item, nonce, meter);
                        },
                        &hooked);
  }
  // As the app's service: the re-checks of one move share what they learn
  // of the folders above their items. `beforeCheck` runs before the n-th
  // re-check (from 1) of every move.
  VaultService sharingService(std::function<void(int)> beforeCheck = {}) {
    return VaultService([this](const std::vector<std::string>& paths, const std::vector<std::string>& roots,
                               const VaultMeterRef& meter) { return policy().makePlan(paths, roots, meter); },
                        VaultService::ValidatorPerMove{[this, beforeCheck]() -> VaultService::Validator {
                          auto markers = std::make_shared<RepositoryMarkers>();
                          auto checks = std::make_shared<int>(0);
                          return [this, beforeCheck, markers, checks](
                                     const VaultPlanItem& item, const std::string& nonce, const VaultMeterRef& meter) {
                            if (beforeCheck) beforeCheck(++*checks);
                            policy().revalidate(item, nonce, meter, markers.get());
                          };
                        }},
                        &hooked);
  }
  VaultMoveResult move(const VaultPlan& plan) { return move(service(), plan); }
  VaultMoveResult move(const VaultService& with, const VaultPlan& plan) {
    VaultService::MoveRequest request;
    request.items = plan.items;
    request.planNonce = plan.planNonce;
    request.context = JournalContext{entry, "findings"};
    request.journal = &journal;
    return with.moveToTrash(request);
  }

  test::TempTree tree;
  std::string home = tree.dir("home");
  FreedesktopTrash trash{tree.path("home/.local/share/Trash")};
  // Runs after the vault's checks, just before the Trash is called.
  std::function<void()> beforeTrash;
  test::HookedTrash hooked{trash, [this](const std::vector<TrashRequest>&) {
                             if (beforeTrash) beforeTrash();
                           }};
  ReclaimJournal journal{std::nullopt};
  Uuid entry = journal.beginEntry("findings", JournalEntry::Kind::findings);
};

TEST_F(VaultMoveTest, PlannedItemsMoveAndAreJournalled) {
  tree.file("home/build/a.o", "a");
  tree.file("home/cache.bin", "c");
  const VaultPlan plan = service().plan({"~/build", "~/cache.bin"}, {"~"}, nullptr);
  const VaultMoveResult result = move(plan);
  EXPECT_TRUE(result.record.problems.empty());
  EXPECT_EQ(result.movedPaths, (std::set<std::string>{tree.path("home/build"), tree.path("home/cache.bin")}));
  EXPECT_FALSE(test::pathExists(tree.path("home/build")));
  EXPECT_EQ(test::readFile(tree.path("home/.local/share/Trash/files/build/a.o")), "a");
  EXPECT_EQ(journal.entry(entry)->items.size(), 2u);
}

TEST_F(VaultMoveTest, APathSwappedForALinkIsNotMoved) {
  tree.file("home/old.iso", "planned");
  tree.file("home/precious/thesis.txt", "the user's own");
  const VaultPlan plan = service().plan({"~/old.iso"}, {"~"}, nullptr);
  ASSERT_FALSE(plan.items[0].denied);
  std::remove(tree.path("home/old.iso").c_str());
  tree.symlink(tree.path("home/precious"), "home/old.iso");

  const VaultMoveResult result = move(plan);
  ASSERT_EQ(result.record.problems.size(), 1u);
  const MovedItemRecord* refused = result.record.find(tree.path("home/old.iso"));
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->refusal, Refusal(RefusalKind::symlinkInPath));
  EXPECT_TRUE(result.movedPaths.empty());
  EXPECT_TRUE(test::pathExists(tree.path("home/old.iso")));
  EXPECT_EQ(test::readFile(tree.path("home/precious/thesis.txt")), "the user's own");
  EXPECT_TRUE(journal.entry(entry)->items.empty());
}

TEST_F(VaultMoveTest, AFileGrownBeyondTheToleranceIsNotMoved) {
  tree.sizedFile("home/log.txt", 4096);
  VaultPlan plan = service().plan({"~/log.txt"}, {"~"}, nullptr);
  ASSERT_FALSE(plan.items[0].denied);
  {
    std::ofstream out(tree.path("home/log.txt"), std::ios::app);
    out << std::string(64 * 1024, 'y');
  }
  // The plan of the same object as it was: only its size moved on.
  VaultPlan same = service().plan({"~/log.txt"}, {"~"}, nullptr);
  same.items[0].displayedBytes = plan.items[0].displayedBytes;
  same.items[0].physicalBytes = plan.items[0].physicalBytes;
  const VaultMoveResult result = move(same);
  ASSERT_EQ(result.record.problems.size(), 1u);
  EXPECT_EQ(result.record.items[0].refusal, Refusal(RefusalKind::sizeChangedSinceScan));
  EXPECT_TRUE(test::pathExists(tree.path("home/log.txt")));
}

TEST_F(VaultMoveTest, AnotherPlansNonceIsStale) {
  tree.file("home/x", "x");
  VaultPlan plan = service().plan({"~/x"}, {"~"}, nullptr);
  plan.planNonce = "someone else's";
  const VaultMoveResult result = move(plan);
  ASSERT_EQ(result.record.problems.size(), 1u);
  EXPECT_EQ(result.record.items[0].refusal, Refusal(RefusalKind::stalePlan));
}

void exchangeFolders(const std::string& a, const std::string& b) {
  ASSERT_EQ(::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE), 0) << a;
}

// A folder on the item's path swapped for a link to a folder outside the home
// after the vault's checks: the move must not take the outside item.
struct LinkSwap {
  const char* item;     // below ~/w/p
  const char* swapped;  // the folder that becomes a link: "w/p" or "w"
};

class VaultLinkSwapTest : public VaultMoveTest, public ::testing::WithParamInterface<LinkSwap> {};

TEST_P(VaultLinkSwapTest, AFolderSwappedForALinkAfterTheChecksMovesNothing) {
  const LinkSwap swap = GetParam();
  const std::string item = std::string("w/p/") + swap.item;
  tree.file("home/" + item + (std::string(swap.item) == "junk" ? "/inner" : ""), "the home's own");
  const std::string outsideItem =
      tree.file("outside/" + item + (std::string(swap.item) == "junk" ? "/inner" : ""), "outside the home");
  const std::string swapped = tree.path(std::string("home/") + swap.swapped);
  tree.symlink(tree.path(std::string("outside/") + swap.swapped), std::string("home/") + swap.swapped + ".link");
  const VaultPlan plan = service().plan({"~/" + item}, {"~"}, nullptr);
  ASSERT_FALSE(plan.items[0].denied);
  beforeTrash = [&] { exchangeFolders(swapped, swapped + ".link"); };

  const VaultMoveResult result = move(plan);

  ASSERT_EQ(result.record.problems.size(), 1u);
  ASSERT_TRUE(result.record.find(tree.path("home/" + item)));
  EXPECT_EQ(result.record.find(tree.path("home/" + item))->refusal, Refusal(RefusalKind::symlinkInPath));
  EXPECT_TRUE(result.movedPaths.empty());
  EXPECT_EQ(test::readFile(outsideItem), "outside the home");
  EXPECT_TRUE(test::pathExists(swapped + ".link/" + item.substr(std::string(swap.swapped).size() + 1)));
  EXPECT_FALSE(test::pathExists(tree.path("home/.local/share/Trash/info/") + swap.item + ".trashinfo"));
  EXPECT_TRUE(journal.entry(entry)->items.empty());
}

INSTANTIATE_TEST_SUITE_P(FolderAndFile, VaultLinkSwapTest,
                         ::testing::Values(LinkSwap{"junk", "w/p"}, LinkSwap{"junk", "w"}, LinkSwap{"big.iso", "w/p"},
                                           LinkSwap{"big.iso", "w"}),
                         [](const ::testing::TestParamInfo<LinkSwap>& info) {
                           return std::string(info.param.item == std::string("junk") ? "Folder" : "File") +
                                  (info.param.swapped == std::string("w") ? "UnderGrandparent" : "UnderParent");
                         });

// A move's re-checks ask the folders above their items once for the move,
// never the plan's answers or another move's: a working tree begun since
// keeps what is in it.
TEST_F(VaultMoveTest, EachMoveAsksTheFoldersAboveItsItemsAfresh) {
  for (const char* name : {"a.o", "b.o", "c.o"}) tree.file(std::string("home/proj/") + name, name);
  const VaultService shared = sharingService();
  const VaultPlan plan = shared.plan({"~/proj/a.o", "~/proj/b.o", "~/proj/c.o"}, {"~"}, nullptr);
  VaultPlan first = plan;
  first.items = {plan.items[0]};
  EXPECT_EQ(move(shared, first).movedPaths, std::set<std::string>{tree.path("home/proj/a.o")});

  tree.dir("home/proj/.hg");
  VaultPlan rest = plan;
  rest.items = {plan.items[1], plan.items[2]};
  const VaultMoveResult result = move(shared, rest);
  EXPECT_TRUE(result.movedPaths.empty());
  for (const MovedItemRecord& item : result.record.items)
    EXPECT_EQ(item.refusal, Refusal(VersionControl::mercurial)) << item.path;
  EXPECT_EQ(test::readFile(tree.path("home/proj/c.o")), "c.o");
}

// The parent swapped for a link to an outside copy between the re-checks of
// two items of one move: the later item's own re-check finds the link, as
// each re-check opens the item's folder afresh; nothing outside moves.
TEST_F(VaultMoveTest, AFolderSwappedForALinkBetweenTwoReChecksStopsTheLaterItem) {
  tree.file("home/w/p/a", "the home's own");
  tree.file("home/w/p/b", "the home's own");
  const std::string outside = tree.file("outside/w/p/b", "outside the home");
  tree.symlink(tree.path("outside/w/p"), "home/w/p.link");
  const std::string swapped = tree.path("home/w/p");
  const VaultService shared = sharingService([&](int check) {
    if (check == 2) exchangeFolders(swapped, swapped + ".link");
  });
  const VaultPlan plan = shared.plan({"~/w/p/a", "~/w/p/b"}, {"~"}, nullptr);
  ASSERT_FALSE(plan.items[0].denied || plan.items[1].denied);

  const VaultMoveResult result = move(shared, plan);

  const MovedItemRecord* later = result.record.find(tree.path("home/w/p/b"));
  ASSERT_TRUE(later && later->failure);
  EXPECT_EQ(later->failure->step, MoveFailure::Step::checkRefused);
  EXPECT_EQ(later->refusal, Refusal(RefusalKind::symlinkInPath));
  EXPECT_TRUE(result.movedPaths.empty());
  EXPECT_EQ(test::readFile(outside), "outside the home");
  EXPECT_TRUE(journal.entry(entry)->items.empty());
}

// A real folder swapped in (no link at all) holds another item of the same
// name: the Trash compares it with the identity the vault checked.
TEST_F(VaultMoveTest, AFolderSwappedForAnotherFolderMovesNothing) {
  tree.file("home/w/p/big.iso", "planned");
  tree.file("home/w/q/big.iso", "another one");
  const VaultPlan plan = service().plan({"~/w/p/big.iso"}, {"~"}, nullptr);
  ASSERT_FALSE(plan.items[0].denied);
  beforeTrash = [&] { exchangeFolders(tree.path("home/w/p"), tree.path("home/w/q")); };

  const VaultMoveResult result = move(plan);

  ASSERT_EQ(result.record.problems.size(), 1u);
  EXPECT_EQ(result.record.problems[0].failure.trash.step, TrashStep::changed);
  EXPECT_EQ(result.record.items[0].refusal, Refusal(RefusalKind::identityChanged));
  EXPECT_EQ(test::readFile(tree.path("home/w/p/big.iso")), "another one");
  EXPECT_EQ(test::readFile(tree.path("home/w/q/big.iso")), "planned");
  EXPECT_FALSE(test::pathExists(tree.path("home/.local/share/Trash/info/big.iso.trashinfo")));
}

// Every entry below `folder` with its contents (folders as "/").
std::map<std::string, std::string> snapshot(const std::string& folder) {
  std::map<std::string, std::string> seen;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string path = entry.path().string();
    seen[path] = entry.is_directory() ? "/" : test::readFile(path);
  }
  return seen;
}

// The parent and the grandparent are swapped for links to an outside copy
// over and over while the vault plans and moves: nothing outside the home
// ever changes, and no Trash information ever names an outside path.
TEST_F(VaultMoveTest, RacingLinkSwapsNeverReachOutsideTheHome) {
  tree.file("outside/w/p/big.iso", "outside the home");
  tree.file("outside/w/p/junk/inner", "outside the home");
  const auto outsideBefore = snapshot(tree.path("outside"));
  tree.symlink(tree.path("outside/w/p"), "home/w/p.link");
  tree.symlink(tree.path("outside/w"), "home/w.link");
  // The home's folder wherever the swaps put it.
  const UniqueFd p = openDirectoryForSearch(AT_FDCWD, tree.dir("home/w/p"));
  ASSERT_TRUE(p);
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    const std::string folders[] = {tree.path("home/w/p"), tree.path("home/w")};
    for (unsigned n = 0; !stop; ++n) {
      const std::string& folder = folders[n % 3 == 2];
      ::renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, (folder + ".link").c_str(), RENAME_EXCHANGE);
      std::this_thread::yield();
    }
  });
  constexpr int rounds = 150;
  int moved = 0;
  for (int i = 0; i < rounds; ++i) {
    const std::string name = i % 2 ? "big.iso" : "junk";
    if (name == "junk") {
      ::mkdirat(p.get(), "junk", 0755);
      ::close(::openat(p.get(), "junk/inner", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    } else {
      ::close(::openat(p.get(), "big.iso", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    }
    const VaultPlan plan = service().plan({"~/w/p/" + name}, {"~"}, nullptr);
    moved += static_cast<int>(move(plan).movedPaths.size());
  }
  stop = true;
  swapper.join();
  EXPECT_EQ(snapshot(tree.path("outside")), outsideBefore);
  for (const TrashListing& listed : trash.list())
    EXPECT_EQ(listed.originalPath.rfind(home + "/w/p/", 0), 0u) << listed.originalPath;
  std::printf("%d of %d moves went through under the swaps\n", moved, rounds);
}

}  // namespace
}  // namespace bm
