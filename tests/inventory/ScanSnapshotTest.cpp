/*
 * Checks the values a scan is stored in: entries, the snapshots that hold them, and the names and
 * errors that go with them. An entry sorts its provenance and exclusions and drops repeats when it
 * is built. The snapshot then checks scope, errors and duplicates in that order and keeps its
 * entries by path. Because of that sorting, equality and hash do not depend on the order the
 * entries were given in, whereas the order of the error list counts.
 */
#include <gtest/gtest.h>

#include <functional>

#include "InventoryTestValues.h"
#include "inventory/ScanSnapshot.h"
#include "inventory/SnapshotModelError.h"

namespace bm {
namespace {

using test::directory;
using test::entry;
using test::errorOf;
using test::fixedUuid;
using test::snapshot;

// Reads the paths in stored order, so a comparison checks how the snapshot sorted them.
std::vector<std::string> pathsOf(const ScanSnapshot& made) {
  std::vector<std::string> paths;
  for (const ScanEntry& e : made.entries()) paths.push_back(e.id().path());
  return paths;
}

TEST(ScanSnapshotTest, EntryStoresProvenanceAndExclusionsUniqueAndSorted) {
  // Four provenance records go in and three come out: {"b", "x"} is given twice. Sorting goes by
  // the first field and then the second, which puts {"a", "x"} before {"a", "y"}.
  const ScanEntry made(ScanEntryID("/a"), ScanEntryKind::regularFile, 5, ScanObjectIdentity{1, 2}, "r1",
                       {{"b", "x"}, {"a", "y"}, {"a", "x"}, {"b", "x"}}, {"b", "a", "b"});
  const std::vector<ScanProvenance> provenance{{"a", "x"}, {"a", "y"}, {"b", "x"}};
  EXPECT_EQ(made.provenance(), provenance);
  EXPECT_EQ(made.effectiveExclusions(), (std::vector<std::string>{"a", "b"}));
  // Canonically equivalent identifiers are one provenance.
  const ScanEntry folded(ScanEntryID("/a"), ScanEntryKind::regularFile, 5, std::nullopt, std::nullopt,
                         {{"caf\u00e9", "p"}, {"cafe\u0301", "p"}}, {"\u00e9", "e\u0301"});
  // Size 1 means the two spellings of the same accented letter were compared in canonical form; a
  // byte comparison would keep both.
  EXPECT_EQ(folded.provenance().size(), 1u);
  EXPECT_EQ(folded.effectiveExclusions().size(), 1u);
}

TEST(ScanSnapshotTest, EntriesEqualOnEveryField) {
  const ScanEntry base(ScanEntryID("/a"), ScanEntryKind::regularFile, 5, ScanObjectIdentity{1, 2}, "r", {{"t", "p"}},
                       {"x"});
  // Fixes the path and takes the other fields, so each row below can differ from the base in
  // exactly one of them.
  auto with = [](ScanEntryKind kind, uint64_t bytes, std::optional<ScanObjectIdentity> identity,
                 std::optional<std::string> revision, std::vector<ScanProvenance> provenance,
                 std::vector<std::string> exclusions) {
    return ScanEntry(ScanEntryID("/a"), kind, bytes, identity, std::move(revision), std::move(provenance),
                     std::move(exclusions));
  };
  EXPECT_EQ(base, with(ScanEntryKind::regularFile, 5, ScanObjectIdentity{1, 2}, "r", {{"t", "p"}}, {"x"}));
  // Equal entries must hash alike for use in hash containers. Hashes of unequal entries are not
  // compared, since they may collide.
  EXPECT_EQ(
      std::hash<ScanEntry>{}(base),
      std::hash<ScanEntry>{}(with(ScanEntryKind::regularFile, 5, ScanObjectIdentity{1, 2}, "r", {{"t", "p"}}, {"x"})));
  // A missing revision and an empty one are both listed, because each must differ from "r".
  const ScanEntry differing[] = {
      with(ScanEntryKind::directory, 5, ScanObjectIdentity{1, 2}, "r", {{"t", "p"}}, {"x"}),
      with(ScanEntryKind::regularFile, 6, ScanObjectIdentity{1, 2}, "r", {{"t", "p"}}, {"x"}),
      with(ScanEntryKind::regularFile, 5, std::nullopt, "r", {{"t", "p"}}, {"x"}),
      with(ScanEntryKind::regularFile, 5, ScanObjectIdentity{1, 3}, "r", {{"t", "p"}}, {"x"}),
      with(ScanEntryKind::regularFile, 5, ScanObjectIdentity{1, 2}, std::nullopt, {{"t", "p"}}, {"x"}),
      with(ScanEntryKind::regularFile, 5, ScanObjectIdentity{1, 2}, "", {{"t", "p"}}, {"x"}),
      with(ScanEntryKind::regularFile, 5, ScanObjectIdentity{1, 2}, "r", {{"t", "q"}}, {"x"}),
      with(ScanEntryKind::regularFile, 5, ScanObjectIdentity{1, 2}, "r", {{"t", "p"}}, {}),
  };
  // Uses == directly, so the test covers that operator and needs no separate !=.
  for (const ScanEntry& other : differing) EXPECT_FALSE(base == other);
}

TEST(ScanSnapshotTest, StoresEntriesInPathOrder) {
  EXPECT_EQ(pathsOf(snapshot({entry("/b"), entry("/a/c"), entry("/a")})),
            (std::vector<std::string>{"/a", "/a/c", "/b"}));
  // A space (0x20) sorts before a slash (0x2F). A sibling such as "/a b" can therefore stand
  // between "/a" and "/a/c", and code that walks the entries must not expect a directory's content
  // to follow it directly.
  EXPECT_EQ(pathsOf(snapshot({entry("/a/c"), entry("/a b")})), (std::vector<std::string>{"/a b", "/a/c"}));
  const ScanSnapshot empty = snapshot({});
  EXPECT_TRUE(empty.entries().empty());
}

// Several faults may be present at once, so the order of the checks decides which error a caller
// sees.
TEST(ScanSnapshotTest, ChecksScopeThenErrorsThenDuplicates) {
  // Takes the lists by value and moves them in, so the shared inputs below can be used for several
  // calls.
  auto build = [](std::string scope, ScanCompleteness completeness, std::vector<CleanError> errors,
                  std::vector<ScanEntry> entries) {
    return errorOf<SnapshotModelError>([&] {
      ScanSnapshot(fixedUuid(1), fixedUuid(2), scope, Date{0}, completeness, std::move(entries), std::move(errors));
    });
  };
  const std::vector<CleanError> errors{{"/x", "unreadable"}};
  const std::vector<ScanEntry> repeated{entry("/b"), entry("/a"), entry("/b")};
  // The same input is repaired step by step: an empty scope hides the other faults, a valid scope
  // brings out the errors in a complete snapshot, and marking it partial leaves the repeated "/b".
  EXPECT_EQ(build("", ScanCompleteness::complete, errors, repeated), SnapshotModelError::invalidScope());
  EXPECT_EQ(build("s", ScanCompleteness::complete, errors, repeated), SnapshotModelError::completeSnapshotHasErrors());
  EXPECT_EQ(build("s", ScanCompleteness::partial, errors, repeated), SnapshotModelError::duplicateEntry("/b"));
  // The first entry, in the order given, whose path came before.
  EXPECT_EQ(build("s", ScanCompleteness::partial, {}, {entry("/c"), entry("/b"), entry("/b"), entry("/c")}),
            SnapshotModelError::duplicateEntry("/b"));
  // Here "/c" repeats first, at the third place. A search for neighbours after sorting would find
  // "/b" first and name the wrong path.
  EXPECT_EQ(
      build("s", ScanCompleteness::partial, {}, {entry("/c"), entry("/b"), entry("/c"), entry("/b"), entry("/c")}),
      SnapshotModelError::duplicateEntry("/c"));
  // Canonically equal paths repeat; the error names the later one as stored.
  const auto error = build("s", ScanCompleteness::complete, {}, {entry("/caf\u00e9"), entry("/cafe\u0301")});
  // The error is dereferenced below, so the test must end here if none was thrown.
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind(), SnapshotModelError::Kind::duplicateEntry);
  EXPECT_EQ(error->path(), "/cafe\u0301");
}

TEST(ScanSnapshotTest, AcceptsWhatTheRulesAllow) {
  // An empty snapshot is valid, also as a complete one.
  EXPECT_NO_THROW(snapshot({}));
  // Errors are refused in a complete snapshot alone; partial and cancelled ones may carry them.
  EXPECT_NO_THROW(snapshot({}, ScanCompleteness::partial, {{"/x", "unreadable"}}));
  EXPECT_NO_THROW(snapshot({}, ScanCompleteness::cancelled, {{"/x", "unreadable"}}));
  // A scope of one space is accepted: the check is for empty text, and nothing is trimmed.
  EXPECT_NO_THROW(ScanSnapshot(fixedUuid(1), fixedUuid(2), " ", Date{0}, ScanCompleteness::complete, {}, {}));
}

TEST(ScanSnapshotTest, EqualityIgnoresEntryOrderButNotErrorOrder) {
  const ScanSnapshot a = snapshot({entry("/a"), directory("/b")});
  const ScanSnapshot b = snapshot({directory("/b"), entry("/a")});
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::hash<ScanSnapshot>{}(a), std::hash<ScanSnapshot>{}(b));
  // The entries match and the id alone differs, which is enough to make two snapshots unequal.
  EXPECT_FALSE(a == snapshot({entry("/a"), directory("/b")}, ScanCompleteness::complete, {}, fixedUuid(3)));
  const CleanError first{"/x", "one"};
  const CleanError second{"/y", "two"};
  EXPECT_EQ(snapshot({}, ScanCompleteness::partial, {first, second}),
            snapshot({}, ScanCompleteness::partial, {first, second}));
  // Errors are kept in the order given, so the same two the other way round make a different
  // snapshot.
  EXPECT_FALSE(snapshot({}, ScanCompleteness::partial, {first, second}) ==
               snapshot({}, ScanCompleteness::partial, {second, first}));
}

// Parsing is exact: a different case or a shortened name gives an empty result and no nearest
// match.
TEST(ScanSnapshotTest, RawValuesAreExactCaseNames) {
  EXPECT_EQ(parseScanEntryKind("regularFile"), ScanEntryKind::regularFile);
  EXPECT_EQ(parseScanEntryKind("symbolicLink"), ScanEntryKind::symbolicLink);
  EXPECT_FALSE(parseScanEntryKind("RegularFile"));
  EXPECT_FALSE(parseScanEntryKind("file"));
  EXPECT_EQ(parseScanCompleteness("complete"), ScanCompleteness::complete);
  EXPECT_EQ(parseScanCompleteness("cancelled"), ScanCompleteness::cancelled);
  EXPECT_FALSE(parseScanCompleteness("Complete"));
  // Writing and parsing must be inverse for these kinds, or a stored name could not be read back.
  for (ScanEntryKind kind :
       {ScanEntryKind::regularFile, ScanEntryKind::directory, ScanEntryKind::symbolicLink, ScanEntryKind::other})
    EXPECT_EQ(parseScanEntryKind(toString(kind)), kind);
}

// Two errors are equal when kind and path both match. The same path under another kind differs,
// and kinds without a path compare by kind alone.
TEST(ScanSnapshotTest, ModelErrorsCompareByCaseAndPath) {
  EXPECT_EQ(SnapshotModelError::invalidPath("/a"), SnapshotModelError::invalidPath("/a"));
  EXPECT_FALSE(SnapshotModelError::invalidPath("/a") == SnapshotModelError::invalidPath("/b"));
  EXPECT_FALSE(SnapshotModelError::invalidPath("/a") == SnapshotModelError::duplicateEntry("/a"));
  EXPECT_EQ(SnapshotModelError::incompleteSnapshot(), SnapshotModelError::incompleteSnapshot());
  // The text of what() is the name of the case, here without a path.
  EXPECT_STREQ(SnapshotModelError::incompleteSnapshot().what(), "incompleteSnapshot");
}

}  // namespace
}  // namespace bm
