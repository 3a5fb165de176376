/*
 * Pins down how a deletion plan judges a set of selected paths against a scan snapshot: one
 * disposition for each selected path, a list of errors and a byte estimate. The tests build small
 * snapshots, make plans through planOf and compare them as text lines from described, so a failed
 * check shows the path, the verdict and the other path involved. The review state is asked for
 * separately, because it depends on the snapshot, operation and cancel flag passed in at that
 * moment and not only on the plan.
 */
#include <gtest/gtest.h>

#include <limits>

#include "InventoryTestValues.h"
#include "inventory/DeletionPlan.h"
#include "inventory/SnapshotModelError.h"

namespace bm {
namespace {

using test::directory;
using test::entry;
using test::errorOf;
using test::file;
using test::fixedUuid;
using test::snapshot;
using Kind = DeletionPlanDisposition::Kind;
using State = DeletionPlanReviewState;

// The operation given to each plan made by planOf; reviewState answers supersededOperation when it
// is handed another one or none.
const Uuid kOperation = fixedUuid(20);

// The set drops the order in which a test lists its paths, so the order expected of items and
// errors has to come from the plan itself.
std::unordered_set<ScanEntryID> ids(std::initializer_list<const char*> paths) {
  std::unordered_set<ScanEntryID> set;
  for (const char* path : paths) set.insert(ScanEntryID(path));
  return set;
}

// Lets the constructor's exceptions through, which the test for incomplete snapshots relies on.
DeletionPlan planOf(const ScanSnapshot& source, std::initializer_list<const char*> selected) {
  return DeletionPlan(fixedUuid(21), kOperation, source, ids(selected));
}

// Each item as "path: disposition[ other]".
std::vector<std::string> described(const DeletionPlan& plan) {
  // Indexed by the integer value of the disposition kind, so the names must stand in the order of
  // those values. A kind with a value past the end would read outside the array.
  static const char* names[] = {"requiresRevalidation", "coveredBySelectedAncestor", "blockedByUnselectedEntry",
                                "conflictingOverlap",   "unsupportedKind",           "unknownSelection"};
  std::vector<std::string> lines;
  for (const DeletionPlanItem& item : plan.items()) {
    std::string line = item.id.path() + ": " + names[static_cast<int>(item.disposition.kind())];
    // The second path is printed only for dispositions that carry one; unknownSelection and
    // unsupportedKind, for example, stand alone.
    if (item.disposition.other()) line += " " + item.disposition.other()->path();
    lines.push_back(line);
  }
  return lines;
}

using Lines = std::vector<std::string>;

TEST(DeletionPlanTest, AnEmptySelectionPassesWithNothing) {
  const ScanSnapshot source = snapshot({directory("/a"), entry("/a/b")});
  const DeletionPlan plan = planOf(source, {});
  EXPECT_TRUE(plan.items().empty());
  EXPECT_TRUE(plan.errors().empty());
  // Nothing selected gives an estimate of zero, which differs from the absent estimate of a plan
  // with errors.
  EXPECT_EQ(plan.estimatedLogicalBytes(), 0u);
  EXPECT_EQ(plan.reviewState(source, kOperation, false), State::requiresFilesystemRevalidation);
  EXPECT_EQ(plan.id(), fixedUuid(21));
  EXPECT_EQ(plan.sourceSnapshot(), source);
}

TEST(DeletionPlanTest, OnlyACompleteSnapshotMakesAPlan) {
  // Snapshot and selection are both empty, so completeness alone can be the reason for the
  // refusal.
  for (ScanCompleteness completeness : {ScanCompleteness::partial, ScanCompleteness::cancelled})
    EXPECT_EQ(errorOf<SnapshotModelError>([&] { planOf(snapshot({}, completeness), {}); }),
              SnapshotModelError::incompleteSnapshot());
}

TEST(DeletionPlanTest, AbsentAndUnsupportedSelections) {
  const ScanSnapshot source =
      snapshot({directory("/a"), entry("/a/l", ScanEntryKind::symbolicLink), entry("/o", ScanEntryKind::other)});
  const DeletionPlan plan = planOf(source, {"/missing", "/o"});
  EXPECT_EQ(described(plan), (Lines{"/missing: unknownSelection", "/o: unsupportedKind"}));
  // An absent path still gets its item, but there is no snapshot entry to attach. The refused "/o"
  // does exist in the snapshot and keeps its entry.
  EXPECT_FALSE(plan.items()[0].entry);
  ASSERT_TRUE(plan.items()[1].entry);
  EXPECT_EQ(plan.errors(), (std::vector<CleanError>{{"/missing", "Selection is absent from this snapshot"},
                                                    {"/o", "Only observed files and directories can be proposed"}}));
  // Errors withdraw the whole estimate instead of leaving a partial sum, and they turn the review
  // state to blocked.
  EXPECT_FALSE(plan.estimatedLogicalBytes());
  EXPECT_EQ(plan.reviewState(source, kOperation, false), State::blocked);

  // A selected link refuses its selected parent in turn.
  const DeletionPlan withParent = planOf(source, {"/a", "/a/l"});
  // "/a" is a plain directory with everything below it selected, so the refused link is the only
  // thing that can stop it.
  EXPECT_EQ(described(withParent), (Lines{"/a: conflictingOverlap /a/l", "/a/l: unsupportedKind"}));
  // The errors run against path order here: the link fails the check of its own kind first, and
  // only then is "/a" found to overlap it.
  EXPECT_EQ(withParent.errors(),
            (std::vector<CleanError>{{"/a/l", "Only observed files and directories can be proposed"},
                                     {"/a", "Selection overlaps a blocked candidate: /a/l"}}));
}

TEST(DeletionPlanTest, UnselectedEntriesBlockOverlappingSelections) {
  // "/ab" starts with the text "/a" but does not lie below it, so overlap has to be judged by
  // whole path components.
  const ScanSnapshot source = snapshot({directory("/a"), entry("/a/b"), entry("/ab")});
  EXPECT_EQ(described(planOf(source, {"/a"})), Lines{"/a: blockedByUnselectedEntry /a/b"});
  EXPECT_EQ(planOf(source, {"/a"}).errors(),
            (std::vector<CleanError>{{"/a", "Selection overlaps unselected entry: /a/b"}}));
  // Blocking works upwards too: a selected child is stopped by its unselected parent.
  EXPECT_EQ(described(planOf(source, {"/a/b"})), Lines{"/a/b: blockedByUnselectedEntry /a"});
  EXPECT_EQ(described(planOf(source, {"/ab"})), Lines{"/ab: requiresRevalidation"});
  // An ancestor blocks before a descendant does, the outermost first.
  const ScanSnapshot deep = snapshot({directory("/x"), directory("/x/y"), directory("/x/y/z"), entry("/x/y/z/f")});
  // Three unselected entries overlap this selection: "/x" and "/x/y" above it and "/x/y/z/f" below
  // it. Only "/x" is named.
  EXPECT_EQ(described(planOf(deep, {"/x/y/z"})), Lines{"/x/y/z: blockedByUnselectedEntry /x"});
}

TEST(DeletionPlanTest, ASelectedDirectoryCoversWhatLiesBelowIt) {
  const ScanSnapshot source = snapshot({directory("/a", 100), directory("/a/b", 20), file("/a/b/c", 3), file("/d", 5)});
  const DeletionPlan plan = planOf(source, {"/a", "/a/b", "/a/b/c", "/d"});
  // "/a/b/c" names "/a" and not the nearer selected "/a/b", so cover is credited to the outermost
  // selected directory.
  EXPECT_EQ(described(plan), (Lines{"/a: requiresRevalidation", "/a/b: coveredBySelectedAncestor /a",
                                    "/a/b/c: coveredBySelectedAncestor /a", "/d: requiresRevalidation"}));
  EXPECT_TRUE(plan.errors().empty());
  // 100 for "/a" plus 5 for "/d". The 20 and 3 of the covered entries are left out, so nothing
  // below "/a" is counted twice.
  EXPECT_EQ(plan.estimatedLogicalBytes(), 105u);
}

TEST(DeletionPlanTest, PairsNeedingReviewRefuseEachOther) {
  // In the first pair the upper entry carries the extra list {"x"}, in the second the lower one
  // does, and in the third the upper entry is not built as a directory. Each of these alone turns
  // what would be cover into a conflict.
  struct Case {
    ScanEntry upper;
    ScanEntry lower;
  } cases[] = {
      {directory("/a", 1, {"x"}), entry("/a/b")},
      {directory("/a"), file("/a/b", 0, {"x"})},
      {entry("/a"), entry("/a/b")},
  };
  for (const Case& c : cases) {
    const DeletionPlan plan = planOf(snapshot({c.upper, c.lower}), {"/a", "/a/b"});
    EXPECT_EQ(described(plan), (Lines{"/a: conflictingOverlap /a/b", "/a/b: conflictingOverlap /a"}));
    const std::string message = "Overlapping selection requires separate exclusion/hierarchy review: ";
    // Both sides get an error naming the other, so neither path of the pair goes through.
    EXPECT_EQ(plan.errors(), (std::vector<CleanError>{{"/a", message + "/a/b"}, {"/a/b", message + "/a"}}));
    EXPECT_FALSE(plan.estimatedLogicalBytes());
  }
}

TEST(DeletionPlanTest, ErrorsOfTheChecksFollowSelectionOrderThenEntryOrder) {
  const ScanSnapshot source = snapshot({directory("/a"), entry("/a/f"), entry("/b"), entry("/b/g"),
                                        entry("/c", ScanEntryKind::symbolicLink), directory("/d"), entry("/d/e")});
  // The paths are listed out of order on purpose of the check below: items come back sorted by
  // path.
  const DeletionPlan plan = planOf(source, {"/z", "/d/e", "/c", "/a", "/b", "/b/g", "/0"});
  EXPECT_EQ(described(plan), (Lines{"/0: unknownSelection", "/a: blockedByUnselectedEntry /a/f",
                                    "/b: conflictingOverlap /b/g", "/b/g: conflictingOverlap /b", "/c: unsupportedKind",
                                    "/d/e: blockedByUnselectedEntry /d", "/z: unknownSelection"}));
  std::vector<std::string> errorPaths;
  for (const CleanError& error : plan.errors()) errorPaths.push_back(error.path);
  // Two runs, each in path order: "/0" to "/z" fail on their own or against unselected entries,
  // then "/b" and "/b/g" fail as a pair.
  EXPECT_EQ(errorPaths, (Lines{"/0", "/a", "/c", "/d/e", "/z", "/b", "/b/g"}));
}

TEST(DeletionPlanTest, EstimateOverflowIsAnError) {
  // This is 2^63. Adding 1 still fits in 64 bits, but adding a second half gives 2^64 + 1, which
  // does not.
  const uint64_t half = std::numeric_limits<uint64_t>::max() / 2 + 1;
  const ScanSnapshot source = snapshot({file("/a", half), file("/b", 1), file("/c", half)});
  const DeletionPlan plan = planOf(source, {"/a", "/b", "/c"});
  // The error lands on "/c", the path whose size no longer fits, and not on the earlier ones
  // already added.
  EXPECT_EQ(plan.errors(), (std::vector<CleanError>{{"/c", "Logical byte estimate overflow"}}));
  EXPECT_FALSE(plan.estimatedLogicalBytes());
  EXPECT_EQ(plan.reviewState(source, kOperation, false), State::blocked);
  EXPECT_EQ(planOf(source, {"/a", "/b"}).estimatedLogicalBytes(), half + 1);
}

TEST(DeletionPlanTest, ReviewStateTakesTheFirstRuleThatApplies) {
  const ScanSnapshot source = snapshot({file("/a", 5)});
  const DeletionPlan plan = planOf(source, {"/a"});
  const ScanSnapshot other = snapshot({entry("/b")}, ScanCompleteness::complete, {}, fixedUuid(9));
  // Takes its ids, completeness and entries from source but passes its own date, so it tests that
  // matching ids and contents are not enough.
  const ScanSnapshot laterCapture(source.id(), source.operationID(), source.scopeID(), Date{1}, source.completeness(),
                                  source.entries(), {});
  // Snapshot and operation are wrong here as well, yet cancellation is reported first.
  EXPECT_EQ(plan.reviewState(other, fixedUuid(99), true), State::cancelled);
  EXPECT_EQ(plan.reviewState(source, std::nullopt, false), State::supersededOperation);
  // With both operation and snapshot wrong, the operation is the one reported.
  EXPECT_EQ(plan.reviewState(other, fixedUuid(99), false), State::supersededOperation);
  EXPECT_EQ(plan.reviewState(other, kOperation, false), State::staleSnapshot);
  EXPECT_EQ(plan.reviewState(laterCapture, kOperation, false), State::staleSnapshot);
  // A separately built snapshot with equal contents is accepted, so the comparison is by value and
  // not by address.
  EXPECT_EQ(plan.reviewState(snapshot({file("/a", 5)}), kOperation, false), State::requiresFilesystemRevalidation);
}

TEST(DeletionPlanTest, SelectedIdentifiersMatchInAnyUnicodeForm) {
  // The snapshot spells the name with the single character U+00E9, the selection with "e" followed
  // by the combining accent U+0301.
  const ScanSnapshot source = snapshot({directory("/caf\u00e9"), entry("/caf\u00e9/x")});
  const DeletionPlan plan = planOf(source, {"/cafe\u0301", "/cafe\u0301/x"});
  // Each item keeps the spelling of the selection, while the covering ancestor is named in the
  // spelling of the snapshot.
  EXPECT_EQ(described(plan),
            (Lines{"/cafe\u0301: requiresRevalidation", "/cafe\u0301/x: coveredBySelectedAncestor /caf\u00e9"}));
}

TEST(DeletionPlanTest, ItemsCompareAndHashByTheirParts) {
  const DeletionPlanItem a{ScanEntryID("/a"), entry("/a"),
                           DeletionPlanDisposition::conflictingOverlap(ScanEntryID("/b"))};
  const DeletionPlanItem same{ScanEntryID("/a"), entry("/a"),
                              DeletionPlanDisposition::conflictingOverlap(ScanEntryID("/b"))};
  EXPECT_EQ(a, same);
  // Equal items must hash alike, or unordered containers would fail to find them.
  EXPECT_EQ(std::hash<DeletionPlanItem>{}(a), std::hash<DeletionPlanItem>{}(same));
  EXPECT_FALSE(a == (DeletionPlanItem{ScanEntryID("/a"), std::nullopt,
                                      DeletionPlanDisposition::conflictingOverlap(ScanEntryID("/b"))}));
  // The other path is the same, so only the kind of disposition tells these two apart.
  EXPECT_FALSE(a == (DeletionPlanItem{ScanEntryID("/a"), entry("/a"),
                                      DeletionPlanDisposition::blockedByUnselectedEntry(ScanEntryID("/b"))}));
}

}  // namespace
}  // namespace bm
