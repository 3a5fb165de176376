/*
 * Checks how two snapshots are compared into a delta of added, removed and changed entries. The
 * snapshots are built in memory by a helper, and delta is called on the current one with the
 * previous one as its argument, so the direction matters. Entries are paired by path in canonical
 * form, and a pair counts as changed when another field differs; capture date and operation play
 * no part. A delta is refused unless both snapshots share a scope and are complete, and the scope
 * is judged first.
 */
#include <gtest/gtest.h>

#include "InventoryTestValues.h"
#include "inventory/ScanDelta.h"
#include "inventory/ScanSnapshot.h"
#include "inventory/SnapshotModelError.h"

namespace bm {
namespace {

using test::directory;
using test::entry;
using test::errorOf;
using test::fixedUuid;

// The error list stays empty, so a complete snapshot is accepted. The defaults give two snapshots
// the same scope, which delta requires.
ScanSnapshot taken(uint8_t id, std::vector<ScanEntry> entries, std::string scope = "home",
                   ScanCompleteness completeness = ScanCompleteness::complete, Date at = Date{100},
                   uint8_t operation = 50) {
  return ScanSnapshot(fixedUuid(id), fixedUuid(operation), std::move(scope), at, completeness, std::move(entries), {});
}

// Keeps the order of the entries, so comparing the result checks the sorting as well as the
// content.
std::vector<std::string> pathsOf(const std::vector<ScanEntry>& entries) {
  std::vector<std::string> paths;
  for (const ScanEntry& e : entries) paths.push_back(e.id().path());
  return paths;
}

// Makes entries alike in all but path and revision, so a test can vary the path's Unicode form
// alone.
ScanEntry withRevision(std::string_view path, std::optional<std::string> revision) {
  return ScanEntry(ScanEntryID(path), ScanEntryKind::regularFile, 1, std::nullopt, std::move(revision), {}, {});
}

TEST(ScanDeltaTest, ListsAddedRemovedAndChangedInPathOrder) {
  // Both lists are given out of order on purpose. "/a" is in the first alone, "/0", "/d" and "/e"
  // in the second alone, "/b" goes from 1 byte to 2, and "/c" is the same in both and must not be
  // listed.
  const ScanSnapshot previous = taken(1, {entry("/c"), entry("/a"), entry("/b", ScanEntryKind::regularFile, 1)});
  const ScanSnapshot current =
      taken(2, {entry("/d"), entry("/c"), entry("/b", ScanEntryKind::regularFile, 2), entry("/0"), entry("/e")});
  const ScanDelta delta = current.delta(previous);
  EXPECT_EQ(delta.previousSnapshotID, fixedUuid(1));
  EXPECT_EQ(delta.currentSnapshotID, fixedUuid(2));
  EXPECT_EQ(pathsOf(delta.added), (std::vector<std::string>{"/0", "/d", "/e"}));
  EXPECT_EQ(pathsOf(delta.removed), (std::vector<std::string>{"/a"}));
  // Must stop the test on a wrong size, because the next lines index the first element.
  ASSERT_EQ(delta.changed.size(), 1u);
  EXPECT_EQ(delta.changed[0].before.logicalBytes(), 1u);
  EXPECT_EQ(delta.changed[0].after.logicalBytes(), 2u);

  // Swapped, the lists and the two sides swap.
  const ScanDelta back = previous.delta(current);
  EXPECT_EQ(back.added, delta.removed);
  EXPECT_EQ(back.removed, delta.added);
  EXPECT_EQ(back.previousSnapshotID, fixedUuid(2));
  ASSERT_EQ(back.changed.size(), 1u);
  EXPECT_EQ(back.changed[0].before, delta.changed[0].after);
}

// Starts from one entry with its fields filled in and changes kind, revision, identity, size,
// provenance and exclusions one at a time, so a field left out of the comparison shows up as a
// count of 0.
TEST(ScanDeltaTest, AnyFieldChangeIsAChange) {
  const ScanEntry base(ScanEntryID("/f"), ScanEntryKind::regularFile, 5, ScanObjectIdentity{1, 2}, std::nullopt,
                       {{"t", "p"}}, {"x"});
  // Puts both entries at the same path into snapshots of their own and returns how many pairs
  // changed, 0 or 1 here.
  auto changedTo = [&](ScanEntry after) { return taken(2, {std::move(after)}).delta(taken(1, {base})).changed.size(); };
  // The control: without it, a delta that reported each pair as changed would pass the rest.
  EXPECT_EQ(changedTo(base), 0u);
  EXPECT_EQ(changedTo(directory("/f", 5)), 1u);
  // Sets the revision to an empty string where the base has none; the two must stay distinct.
  EXPECT_EQ(changedTo(ScanEntry(ScanEntryID("/f"), ScanEntryKind::regularFile, 5, ScanObjectIdentity{1, 2}, "",
                                {{"t", "p"}}, {"x"})),
            1u);
  EXPECT_EQ(changedTo(ScanEntry(ScanEntryID("/f"), ScanEntryKind::regularFile, 5, ScanObjectIdentity{1, 3},
                                std::nullopt, {{"t", "p"}}, {"x"})),
            1u);
  EXPECT_EQ(changedTo(ScanEntry(ScanEntryID("/f"), ScanEntryKind::regularFile, 6, ScanObjectIdentity{1, 2},
                                std::nullopt, {{"t", "p"}}, {"x"})),
            1u);
  EXPECT_EQ(changedTo(ScanEntry(ScanEntryID("/f"), ScanEntryKind::regularFile, 5, ScanObjectIdentity{1, 2},
                                std::nullopt, {{"t", "p"}, {"t", "q"}}, {"x"})),
            1u);
  EXPECT_EQ(changedTo(ScanEntry(ScanEntryID("/f"), ScanEntryKind::regularFile, 5, ScanObjectIdentity{1, 2},
                                std::nullopt, {{"t", "p"}}, {})),
            1u);
}

TEST(ScanDeltaTest, SamePathInAnotherUnicodeFormIsTheSameEntry) {
  // The stored paths differ byte for byte, yet the pair must match and must not count as changed
  // because of its spelling.
  const ScanDelta delta =
      taken(2, {withRevision("/caf\u00e9", "r")}).delta(taken(1, {withRevision("/cafe\u0301", "r")}));
  EXPECT_TRUE(delta.added.empty());
  EXPECT_TRUE(delta.removed.empty());
  EXPECT_TRUE(delta.changed.empty());
}

TEST(ScanDeltaTest, AMovedObjectIsRemovedAndAdded) {
  const ScanEntry before(ScanEntryID("/a/x"), ScanEntryKind::regularFile, 1, ScanObjectIdentity{1, 9}, std::nullopt, {},
                         {});
  const ScanEntry after(ScanEntryID("/b/x"), ScanEntryKind::regularFile, 1, ScanObjectIdentity{1, 9}, std::nullopt, {},
                        {});
  // Both entries carry the object identity {1, 9}. Pairing goes by path and not by identity, so a
  // move gives one removal and one addition.
  const ScanDelta delta = taken(2, {after}).delta(taken(1, {before}));
  EXPECT_EQ(delta.removed, std::vector<ScanEntry>{before});
  EXPECT_EQ(delta.added, std::vector<ScanEntry>{after});
  EXPECT_TRUE(delta.changed.empty());
}

TEST(ScanDeltaTest, OnlyEntriesCount) {
  const ScanSnapshot same = taken(1, {entry("/a")});
  // A snapshot may be compared with itself; equal ids are no error and give an empty delta.
  const ScanDelta self = same.delta(same);
  EXPECT_EQ(self.previousSnapshotID, self.currentSnapshotID);
  EXPECT_TRUE(self.added.empty() && self.removed.empty() && self.changed.empty());
  EXPECT_EQ(taken(2, {}).delta(taken(1, {})), (ScanDelta{fixedUuid(1), fixedUuid(2), {}, {}, {}}));
  // Captured later and by another operation, the previous one still matches.
  const ScanDelta timeless = taken(2, {entry("/a")}, "home", ScanCompleteness::complete, Date{1}, 60)
                                 .delta(taken(1, {entry("/a")}, "home", ScanCompleteness::complete, Date{999}, 61));
  EXPECT_TRUE(timeless.added.empty() && timeless.removed.empty() && timeless.changed.empty());
}

// Only two complete snapshots of one scope can be compared, since an entry missing from a partial
// scan need not have been removed.
TEST(ScanDeltaTest, ScopeMismatchWinsOverIncompleteness) {
  const ScanSnapshot home = taken(1, {});
  const ScanSnapshot other = taken(2, {}, "other");
  const ScanSnapshot partial = taken(3, {}, "home", ScanCompleteness::partial);
  const ScanSnapshot cancelled = taken(4, {}, "other", ScanCompleteness::cancelled);
  auto errorFor = [](const ScanSnapshot& current, const ScanSnapshot& previous) {
    return errorOf<SnapshotModelError>([&] { current.delta(previous); });
  };
  EXPECT_EQ(errorFor(home, other), SnapshotModelError::incompatibleSnapshots());
  // Both faults are present here, different scopes and neither side complete, and the scope is the
  // one reported.
  EXPECT_EQ(errorFor(partial, cancelled), SnapshotModelError::incompatibleSnapshots());
  EXPECT_EQ(errorFor(home, partial), SnapshotModelError::incompleteSnapshot());
  EXPECT_EQ(errorFor(partial, home), SnapshotModelError::incompleteSnapshot());
  // Both are of scope "other", so the scope check passes and the cancelled side is what gets
  // reported.
  EXPECT_EQ(errorFor(other, cancelled), SnapshotModelError::incompleteSnapshot());
}

}  // namespace
}  // namespace bm
