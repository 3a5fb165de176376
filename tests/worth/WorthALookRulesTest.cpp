#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <limits>
#include <set>

#include "base/CleanerError.h"
#include "platform/FileStatus.h"
#include "support/TempTree.h"
#include "worth/WorthALookRules.h"

namespace bm {
namespace {

using namespace worthRules;

DuplicateFile copy(const std::string& path, uint64_t bytes = 100) {
  DuplicateFile file;
  file.path = path;
  file.physicalBytes = bytes;
  return file;
}

DuplicateGroup group(std::vector<std::string> paths, uint64_t bytes = 100) {
  DuplicateGroup made;
  made.size = bytes;
  for (const std::string& path : paths) made.files.push_back(copy(path, bytes));
  made.suggestedKeep = paths.front();
  return made;
}

LargeOldItem item(const std::string& path, uint64_t bytes) {
  LargeOldItem made;
  made.path = path;
  made.physicalBytes = bytes;
  return made;
}

VaultPlanItem planned(const std::string& path) {
  VaultPlanItem made;
  made.requestedPath = made.resolvedPath = path;
  return made;
}

std::vector<std::string> pathsOf(const std::vector<VaultPlanItem>& items) {
  std::vector<std::string> paths;
  for (const VaultPlanItem& each : items) paths.push_back(each.requestedPath);
  return paths;
}

TEST(WorthALookRulesTest, MovedCopiesLeaveTheirGroups) {
  DuplicateReport report;
  report.groups = {group({"/h/a", "/h/b", "/h/c"}), group({"/h/k", "/h/l", "/h/m"})};
  report.scannedCount = 7;
  report.durationMs = 12;
  // Two copies of three gone: one is left, so the group goes.
  DuplicateReport trimmed = withoutMoved(report, {"/h/b", "/h/c"});
  ASSERT_EQ(trimmed.groups.size(), 1u);
  EXPECT_EQ(trimmed.groups[0].suggestedKeep, "/h/k");
  EXPECT_EQ(trimmed.scannedCount, 7u);
  EXPECT_EQ(trimmed.durationMs, 12u);
  // The suggested keep gone: the first remaining copy is kept instead.
  trimmed = withoutMoved(report, {"/h/k"});
  ASSERT_EQ(trimmed.groups.size(), 2u);
  EXPECT_EQ(trimmed.groups[1].suggestedKeep, "/h/l");
  EXPECT_EQ(trimmed.groups[1].extraCopies().size(), 1u);
}

TEST(WorthALookRulesTest, AGroupWhoseOtherCopiesShareStorageGoes) {
  DuplicateReport report;
  DuplicateGroup linked = group({"/h/a", "/h/b", "/h/c"});
  linked.files[2].sharedWith = {"/h/elsewhere"};
  report.groups = {linked};
  EXPECT_TRUE(withoutMoved(report, {"/h/b"}).groups.empty());
}

TEST(WorthALookRulesTest, LargeOldItemsLeaveTheirReport) {
  LargeOldReport report;
  report.items = {item("/h/1", 1), item("/h/2", 2), item("/h/3", 3)};
  report.scannedCount = 9;
  LargeOldReport trimmed = withoutMoved(report, {"/h/2"});
  ASSERT_EQ(trimmed.items.size(), 2u);
  EXPECT_EQ(trimmed.items[0].path, "/h/1");
  EXPECT_EQ(trimmed.items[1].path, "/h/3");
  EXPECT_EQ(trimmed.scannedCount, 9u);
}

// A folder that moved took what it held; a sibling whose name only begins
// the same stays.
TEST(WorthALookRulesTest, WhatAMovedFolderHeldLeavesBothReports) {
  LargeOldReport report;
  report.items = {item("/h/Old/a", 1), item("/h/Older/b", 2), item("/h/Old/deep/c", 3)};
  LargeOldReport trimmed = withoutMoved(report, {"/h/Old"});
  ASSERT_EQ(trimmed.items.size(), 1u);
  EXPECT_EQ(trimmed.items[0].path, "/h/Older/b");

  DuplicateReport duplicates;
  duplicates.groups = {group({"/h/Keep/x", "/h/Old/x", "/h/Old/sub/x"})};
  EXPECT_TRUE(withoutMoved(duplicates, {"/h/Old"}).groups.empty());
  duplicates.groups = {group({"/h/Old/x", "/h/Keep/x", "/h/Else/x"})};
  const DuplicateReport kept = withoutMoved(duplicates, {"/h/Old"});
  ASSERT_EQ(kept.groups.size(), 1u);
  EXPECT_EQ(kept.groups[0].suggestedKeep, "/h/Keep/x");
}

TEST(WorthALookRulesTest, AFileInBothReportsCountsOnce) {
  LargeOldReport largeOld;
  largeOld.items = {item("/h/b", 2'000'000'000)};
  DuplicateReport duplicates;
  duplicates.groups = {group({"/h/a", "/h/b"}, 2'000'000'000), group({"/h/x", "/h/y"}, 5)};
  EXPECT_EQ(worthBytes(largeOld, duplicates), 2'000'000'005u);
  EXPECT_EQ(worthBytes(std::nullopt, std::nullopt), 0u);
  largeOld.items.push_back(item("/h/huge", std::numeric_limits<uint64_t>::max()));
  EXPECT_EQ(worthBytes(largeOld, duplicates), std::numeric_limits<uint64_t>::max());
}

// A copy the Sweep takes as an installer already used is the Sweep's to
// count: beside it, the reviews add only the rest, while their own figure
// still holds every extra copy.
TEST(WorthALookRulesTest, ACopyTheSweepTakesAsAnInstallerCountsOnlyInTheSweep) {
  struct Case {
    const char* what;
    std::vector<LargeOldItem> largeOld;
    std::vector<std::pair<std::vector<std::string>, uint64_t>> groups;
    std::set<std::string> usedInstallers;
    uint64_t worth, besideSweep;
  };
  const std::string kept = "/h/Applications/Obsidian.AppImage";
  const std::string used = "/h/Downloads/Obsidian-1.6.7.AppImage";
  const Case cases[] = {
      {"no installer", {item("/h/old.iso", 1000)}, {{{"/h/x", "/h/y"}, 5}}, {}, 1005, 1005},
      {"an extra copy the Sweep takes",
       {item("/h/old.iso", 1000)},
       {{{kept, used}, 90}, {{"/h/x", "/h/y"}, 5}},
       {used},
       1095,
       1005},
      {"that copy also large and old", {item(used, 90)}, {{{kept, used}, 90}}, {used}, 90, 0},
      {"the installer is the keep", {}, {{{used, kept}, 90}}, {used}, 90, 90},
      {"two copies, one the Sweep takes", {}, {{{kept, used, "/h/b/Obsidian.AppImage"}, 90}}, {used}, 180, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DuplicateReport duplicates;
    for (const auto& [paths, bytes] : c.groups) {
      DuplicateGroup made = group(paths, bytes);
      for (DuplicateFile& file : made.files)
        if (c.usedInstallers.contains(file.path)) file.usedInstallerOf = "Obsidian";
      duplicates.groups.push_back(made);
    }
    LargeOldReport largeOld;
    largeOld.items = c.largeOld;
    EXPECT_EQ(worthBytes(largeOld, duplicates), c.worth);
    EXPECT_EQ(worthBytesBesideSweep(largeOld, duplicates, c.usedInstallers), c.besideSweep);
    // A copy the Sweep does not hold (it found no installers) counts here.
    EXPECT_EQ(worthBytesBesideSweep(largeOld, duplicates, {}), c.worth);
  }
  EXPECT_EQ(worthBytesBesideSweep(std::nullopt, std::nullopt, {}), 0u);
}

TEST(WorthALookRulesTest, AKeepIsNeverTickedAndOneCopyStays) {
  DuplicateReport report;
  report.groups = {group({"/h/a", "/h/b"}), group({"/h/k", "/h/l", "/h/m"})};
  report.groups[1].suggestedKeep = "/h/m";
  struct Case {
    std::set<std::string> ticked;
    std::set<std::string> kept;
  };
  const std::vector<Case> cases = {
      {{"/h/b"}, {"/h/b"}},
      {{"/h/a"}, {}},  // the keep loses its tick
      {{"/h/a", "/h/b"}, {"/h/b"}},
      {{"/h/k", "/h/l", "/h/m"}, {"/h/k", "/h/l"}},  // the group's own keep
      {{"/h/gone", "/h/l"}, {"/h/l"}},               // no longer listed
  };
  for (const Case& c : cases) EXPECT_EQ(keepOneCopyEach(c.ticked, report), c.kept);
  // A keep the group no longer lists: the last ticked copy stays.
  report.groups[0].suggestedKeep = "/h/zzz";
  EXPECT_EQ(keepOneCopyEach({"/h/a", "/h/b"}, report), (std::set<std::string>{"/h/a"}));
}

TEST(WorthALookRulesTest, AMoveNeverTakesTheLastCopy) {
  DuplicateReport report;
  report.groups = {group({"/h/a", "/h/b"}), group({"/h/k", "/h/l", "/h/m"})};
  struct Case {
    std::vector<std::string> items;
    std::set<std::string> going;
    std::vector<std::string> kept;
  };
  const std::vector<Case> cases = {
      {{"/h/a"}, {}, {"/h/a"}},
      {{"/h/a"}, {"/h/b"}, {}},                  // the other copy moves elsewhere
      {{"/h/a", "/h/b"}, {}, {"/h/a"}},          // both in one move
      {{"/h/k", "/h/l"}, {}, {"/h/k", "/h/l"}},  // one of three stays
      {{"/h/k", "/h/l"}, {"/h/m"}, {"/h/k"}},
      {{"/h/plain", "/h/a"}, {"/h/b"}, {"/h/plain"}},  // no duplicate: always moves
  };
  for (const Case& c : cases) {
    std::vector<VaultPlanItem> items;
    for (const std::string& path : c.items) items.push_back(planned(path));
    EXPECT_EQ(pathsOf(keepingACopy(items, report, c.going)), c.kept);
  }
}

// A group's extra copies count whether the vault lets them move or not, as
// the duplicates sheet's headline and cards count them.
TEST(WorthALookRulesTest, ExtraCopiesCountWhetherTheyMayMoveAndTheGroupStaysListed) {
  DuplicateReport report;
  DuplicateGroup held = group({"/h/Documents/a", "/h/Downloads/a", "/h/x/a"}, 300);
  held.files[0].mayMove = false;
  held.files[1].mayMove = false;
  report.groups = {held, group({"/h/p", "/h/q"}, 7)};
  EXPECT_EQ(worthBytes(std::nullopt, report), report.extraBytes());
  EXPECT_EQ(worthBytes(std::nullopt, report), 607u);
  // The one copy that might go went: the copy held back stays listed and counted.
  const DuplicateReport trimmed = withoutMoved(report, {"/h/x/a"});
  ASSERT_EQ(trimmed.groups.size(), 2u);
  ASSERT_EQ(trimmed.groups[0].extraCopies().size(), 1u);
  EXPECT_FALSE(trimmed.groups[0].extraCopies().front().mayMove);
  EXPECT_EQ(worthBytes(std::nullopt, trimmed), 307u);
}

// The check that a copy stays compares a large copy a chunk at a time and
// asks the move's stop before each: a Stop raised during the comparison
// ends it at the next chunk, and the item is not let through.
TEST(WorthALookRulesTest, AStopDuringTheLastCopyCheckEndsItAtTheNextChunk) {
  test::TempTree tree;
  constexpr off_t kSize = 8 * 1'048'576;
  std::vector<DuplicateFile> files;
  for (const char* name : {"keep.bin", "copy.bin"}) {
    const std::string path = tree.file(name);
    ASSERT_EQ(::truncate(path.c_str(), kSize), 0);
    const std::optional<FileStatus> status = statPath(path);
    ASSERT_TRUE(status);
    DuplicateFile file = copy(path, kSize);
    file.device = status->device;
    file.inode = status->inode;
    file.changedSec = status->changed.seconds;
    file.changedNsec = status->changed.nanoseconds;
    files.push_back(file);
  }
  DuplicateReport report;
  report.groups = {group({files[0].path, files[1].path}, kSize)};
  report.groups[0].files = files;
  VaultPlanItem item = planned(files[1].path);
  item.dev = files[1].device;
  item.ino = files[1].inode;
  item.ctimeSec = files[1].changedSec;
  item.ctimeNsec = files[1].changedNsec;
  struct Case {
    int stopAt;  // the stop test's call that first says stopped; 0: never
    int asked;   // how often it is asked
  };
  for (const Case& c : {Case{0, 8}, Case{1, 1}, Case{2, 2}, Case{8, 8}}) {
    int asked = 0;
    const std::function<bool()> stopped = [&] { return ++asked == c.stopAt || (c.stopAt > 0 && asked > c.stopAt); };
    if (c.stopAt == 0) {
      EXPECT_EQ(copyStaysRefusal(item, report, {}, stopped), std::nullopt);
    } else {
      try {
        copyStaysRefusal(item, report, {}, stopped);
        ADD_FAILURE() << "passed despite the stop at " << c.stopAt;
      } catch (const CleanerError& error) {
        EXPECT_TRUE(error.isCancellation());
      }
    }
    EXPECT_EQ(asked, c.asked) << c.stopAt;
  }
}

}  // namespace
}  // namespace bm
