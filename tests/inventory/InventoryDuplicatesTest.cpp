/*
 * Checks how observations are grouped into possible duplicates: files of equal logical size form a
 * group, and several paths to one object are folded into a single member with aliases. Helpers
 * build files that differ in one or two values and reduce the groups to sizes and paths, so that
 * the order can be compared as well. The remaining tests cover which observations count as
 * candidates and which failure is reported first when an input has more than one.
 */
#include <gtest/gtest.h>

#include "InventoryTestValues.h"
#include "inventory/InventoryDuplicateCandidates.h"
#include "inventory/InventoryModelError.h"

namespace bm {
namespace {

using test::errorOf;
using test::fileSize;
using test::fixedUuid;
using test::observation;

const InventoryScope kScope = test::scopeAt("/s");

// The default epoch is the same for every file, so two files given the same identity count as one
// object unless a test changes the epoch or volume.
InventoryObservation file(const std::string& path, uint64_t bytes, std::optional<ScanObjectIdentity> identity = {},
                          Uuid epoch = fixedUuid(7), std::optional<std::string> volume = std::nullopt,
                          std::optional<uint64_t> allocated = std::nullopt, std::optional<Date> modified = Date{1}) {
  return observation(path, ScanEntryKind::regularFile, fileSize(bytes, allocated), Date{5}, modified, identity, epoch,
                     std::move(volume));
}

// Each group as its size and, per member, the representative's path followed
// by its aliases.
std::vector<std::pair<uint64_t, std::vector<std::vector<std::string>>>> shapeOf(
    const std::vector<InventoryDuplicateCandidateGroup>& groups) {
  std::vector<std::pair<uint64_t, std::vector<std::vector<std::string>>>> shape;
  for (const auto& group : groups) {
    std::vector<std::vector<std::string>> members;
    for (const auto& member : group.members) {
      // The representative comes first, so the inner list {"/s/x", "/s/y"} means one member "/s/x"
      // with the alias "/s/y".
      std::vector<std::string> paths{member.representative.path().path()};
      for (const ScanEntryID& alias : member.aliasPaths) paths.push_back(alias.path());
      members.push_back(paths);
    }
    shape.emplace_back(group.logicalBytes, members);
  }
  return shape;
}

// 4096 is the highest limit the function accepts, so tests that go through here are not stopped by
// the limit.
std::vector<InventoryDuplicateCandidateGroup> grouped(const std::vector<InventoryObservation>& observations) {
  return InventoryDuplicateCandidates::groups(observations, kScope, 4096);
}

TEST(InventoryDuplicatesTest, GroupsEqualSizesInPathOrder) {
  // "/s/b" is passed first but comes out second, and the single file of 7 bytes makes no group.
  const auto shape = shapeOf(grouped(
      {file("/s/b", 100, ScanObjectIdentity{1, 2}), file("/s/a", 100, ScanObjectIdentity{1, 3}), file("/s/c", 7)}));
  ASSERT_EQ(shape.size(), 1u);
  EXPECT_EQ(shape[0].first, 100u);
  EXPECT_EQ(shape[0].second, (std::vector<std::vector<std::string>>{{"/s/a"}, {"/s/b"}}));
}

TEST(InventoryDuplicatesTest, FoldsPathsOfOneObject) {
  const ScanObjectIdentity same{1, 42};
  const auto shape = shapeOf(grouped({file("/s/y", 50, same), file("/s/z", 50), file("/s/x", 50, same)}));
  ASSERT_EQ(shape.size(), 1u);
  // Three paths give two members. The lowest path of the shared object, "/s/x", becomes its
  // representative even though it was passed last.
  EXPECT_EQ(shape[0].second, (std::vector<std::vector<std::string>>{{"/s/x", "/s/y"}, {"/s/z"}}));
  // Hard links of one file alone make no group, however many.
  EXPECT_TRUE(grouped({file("/s/a", 9, same), file("/s/b", 9, same), file("/s/c", 9, same)}).empty());
  // Without an identity nothing is folded.
  EXPECT_EQ(shapeOf(grouped({file("/s/a", 9), file("/s/b", 9)})).at(0).second.size(), 2u);
}

TEST(InventoryDuplicatesTest, EpochAndVolumeSeparateObjects) {
  const ScanObjectIdentity same{1, 42};
  // The same identity seen in two epochs is not taken as the same object, so nothing is folded and
  // two members remain.
  const auto epochs = shapeOf(grouped({file("/s/a", 9, same, fixedUuid(1)), file("/s/b", 9, same, fixedUuid(2))}));
  ASSERT_EQ(epochs.size(), 1u);
  EXPECT_EQ(epochs[0].second.size(), 2u);
  // A missing volume is not a wildcard: "/s/b" stays apart, while "/s/a" and "/s/c" share "v1" and
  // are folded.
  const auto volumes =
      shapeOf(grouped({file("/s/a", 9, same, fixedUuid(1), "v1"), file("/s/b", 9, same, fixedUuid(1), std::nullopt),
                       file("/s/c", 9, same, fixedUuid(1), "v1")}));
  ASSERT_EQ(volumes.size(), 1u);
  EXPECT_EQ(volumes[0].second, (std::vector<std::vector<std::string>>{{"/s/a", "/s/c"}, {"/s/b"}}));
}

TEST(InventoryDuplicatesTest, AliasesMustAgreeWithTheRepresentative) {
  const ScanObjectIdentity same{1, 42};
  // Both paths claim to be one object but report 4096 and 8192 allocated bytes. The call fails
  // instead of choosing one of them.
  EXPECT_EQ(errorOf<InventoryModelError>([&] {
              grouped({file("/s/a", 9, same, fixedUuid(7), std::nullopt, 4096),
                       file("/s/b", 9, same, fixedUuid(7), std::nullopt, 8192)});
            }),
            InventoryModelError::inconsistentIdentity());
  // Here the modification date is the only difference, and a missing date does not agree with a
  // known one.
  EXPECT_EQ(errorOf<InventoryModelError>([&] {
              grouped({file("/s/a", 9, same, fixedUuid(7), std::nullopt, std::nullopt, Date{1}),
                       file("/s/b", 9, same, fixedUuid(7), std::nullopt, std::nullopt, std::nullopt)});
            }),
            InventoryModelError::inconsistentIdentity());
  // A non-candidate sharing the key is never compared.
  const InventoryObservation partial = observation(
      "/s/c", ScanEntryKind::regularFile,
      {1, std::nullopt, InventorySizeCoverage::partial, InventorySizeBasis::entry, InventoryAllocationSource::unknown},
      Date{5}, std::nullopt, same);
  // The partial file has 1 byte against 9 and no modification date, so comparing the two would
  // raise inconsistentIdentity. Passed over, it leaves one candidate, which is too few for a
  // group.
  EXPECT_TRUE(grouped({file("/s/a", 9, same), partial}).empty());
}

TEST(InventoryDuplicatesTest, OnlyCompleteFileSizesAreCandidates) {
  // The directory and the file of unknown coverage both report 9 logical bytes, the size of
  // "/s/f". If either were accepted, a group would appear.
  const InventoryObservation folder = observation("/s/d", ScanEntryKind::directory,
                                                  {9, std::nullopt, InventorySizeCoverage::complete,
                                                   InventorySizeBasis::subtree, InventoryAllocationSource::unknown});
  const InventoryObservation unknownCoverage = observation(
      "/s/u", ScanEntryKind::regularFile,
      {9, std::nullopt, InventorySizeCoverage::unknown, InventorySizeBasis::entry, InventoryAllocationSource::unknown});
  // The 9 here is the allocated size; with no logical size there is nothing to group by.
  const InventoryObservation noLogical = observation("/s/n", ScanEntryKind::regularFile, fileSize(std::nullopt, 9));
  EXPECT_TRUE(grouped({folder, unknownCoverage, noLogical, file("/s/f", 9)}).empty());
  // Yet their paths are still tested.
  for (const InventoryObservation& passedOver : {folder, unknownCoverage, noLogical}) {
    EXPECT_EQ(errorOf<InventoryModelError>([&] {
                grouped({passedOver, passedOver});
              }),
              InventoryModelError::duplicatePath(passedOver.path().path()));
    // A single observation can't be a repeat, so only the scope rule can refuse it.
    EXPECT_EQ(errorOf<InventoryModelError>(
                  [&] { InventoryDuplicateCandidates::groups({passedOver}, test::scopeAt("/t"), 10); }),
              InventoryModelError::outsideScope(passedOver.path().path()));
  }
}

TEST(InventoryDuplicatesTest, GroupsComeInAscendingSize) {
  // Sizes are mixed in the input so that the ascending order must come from the function. Empty
  // files are grouped like others, under size 0.
  const auto shape = shapeOf(grouped({file("/s/a10", 10), file("/s/b0", 0), file("/s/c5", 5), file("/s/d10", 10),
                                      file("/s/e0", 0), file("/s/f5", 5)}));
  ASSERT_EQ(shape.size(), 3u);
  EXPECT_EQ(shape[0].first, 0u);
  EXPECT_EQ(shape[1].first, 5u);
  EXPECT_EQ(shape[2].first, 10u);
}

TEST(InventoryDuplicatesTest, LimitsAndOrderOfFailures) {
  std::vector<InventoryObservation> many;
  for (int i = 0; i < 4096; ++i) many.push_back(file("/s/f" + std::to_string(i), 1));
  EXPECT_EQ(InventoryDuplicateCandidates::groups(many, kScope, 4096).size(), 1u);
  // The limit must lie from 1 to 4096. It is tested even for an empty input and gives the same
  // error as too many records.
  for (int64_t limit : {0, -1, 4097})
    EXPECT_EQ(errorOf<InventoryModelError>([&] { InventoryDuplicateCandidates::groups({}, kScope, limit); }),
              InventoryModelError::tooManyRecords())
        << limit;
  EXPECT_TRUE(InventoryDuplicateCandidates::groups({}, kScope, 1).empty());
  // Five copies of one path against a limit of 4: the count is tested before repeats are looked
  // for.
  const std::vector<InventoryObservation> five(5, file("/s/a", 1));
  EXPECT_EQ(errorOf<InventoryModelError>([&] { InventoryDuplicateCandidates::groups(five, kScope, 4); }),
            InventoryModelError::tooManyRecords());
  // In path order, the scope test of a path before its repeat test.
  EXPECT_EQ(errorOf<InventoryModelError>([&] {
              // Sorted, the paths are "/s/a", "/s/a", "/z", so the repeat is met before the path
              // outside the scope, although "/z" was passed first.
              grouped({file("/z", 1), file("/s/a", 1), file("/s/a", 2)});
            }),
            InventoryModelError::duplicatePath("/s/a"));
  EXPECT_EQ(errorOf<InventoryModelError>([&] {
              // The reverse case: "/a" sorts before "/s/b", so the scope failure is met before the
              // repeat.
              grouped({file("/s/b", 1), file("/s/b", 1), file("/a", 1)});
            }),
            InventoryModelError::outsideScope("/a"));
  EXPECT_EQ(errorOf<InventoryModelError>([&] {
              // The two spellings of the accented name are one path. Only the kind of error is
              // compared, which leaves open which spelling the error carries.
              grouped({file("/s/caf\u00e9", 1), file("/s/cafe\u0301", 1)});
            })->kind(),
            InventoryModelError::Kind::duplicatePath);
}

}  // namespace
}  // namespace bm
