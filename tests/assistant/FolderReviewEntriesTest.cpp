/*
 * Builds folder trees in memory and checks which entries buildFolderReviewEntries lists for them,
 * in what order and with what figures. A tree comes from reviewFile and reviewFolder, helped by
 * the local files() and join(); paths() then reduces a result to relative paths for comparison.
 * The cases cover the size floor, the grouping of like files, protected names, the breadth-first
 * order and the limit of sixty entries. Later tests call expandReviewNode, reviewStemKey and
 * pickExamples directly.
 */
#include <gtest/gtest.h>

#include "ReviewTrees.h"
#include "assistant/FolderReviewEntries.h"
#include "support/FixturePaths.h"

namespace bm {
namespace {

using test::kGiB;
using test::kMiB;
using test::reviewFile;
using test::reviewFolder;

// 256 MiB. A folder above 400 times this size raises the floor to 1/400 of its own bytes.
constexpr uint64_t kMinimum = 268'435'456;
const std::string R = "/r/Projects";

std::vector<std::string> paths(const std::vector<FolderReviewEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& entry : entries) out.push_back(entry.relativePath);
  return out;
}

// `count` files named by `pattern` with "#" replaced by 0, 1, ... in `folder`.
std::vector<InventoryNode> files(const std::string& folder, const std::string& pattern, int count, uint64_t each,
                                 int64_t newest = 1'600'000'000) {
  std::vector<InventoryNode> out;
  for (int i = 0; i < count; ++i) {
    std::string name = pattern;
    // The pattern must hold a "#": without one, find gives npos and replace throws
    // std::out_of_range.
    name.replace(name.find('#'), 1, std::to_string(i));
    // Times lie one second apart, so a group's newest time shows that the last file was counted:
    // six files end at 1,600,000,005.
    out.push_back(reviewFile(folder + "/" + name, each, newest + i));
  }
  return out;
}

// Concatenates the lists in argument order; the comma fold runs its inserts from left to right.
template <typename... Parts>
std::vector<InventoryNode> join(Parts... parts) {
  std::vector<InventoryNode> out;
  (out.insert(out.end(), parts.begin(), parts.end()), ...);
  return out;
}

TEST(FolderReviewEntriesTest, TheFloorIsTheMinimumOrA400thOfTheFolder) {
  struct Case {
    uint64_t folderBytes;
    uint64_t childBytes;
    bool listed;
  };
  const Case cases[] = {
      {100'000'000'000, kMinimum, true},       // 1/400 is below the minimum
      {100'000'000'000, kMinimum - 1, false},  // one byte under the floor
      {120'000'000'000, 300'000'000, true},    // 1/400 = 300,000,000
      {120'000'000'000, 299'999'999, false},  {400'000'000'000, 1'000'000'000, true},
      {400'000'000'000, 999'999'999, false},
  };
  for (const Case& c : cases) {
    // The bytes the child doesn't hold are passed as the folder's own, so the folder totals
    // folderBytes and the 1/400 share is taken of a round number.
    InventoryNode folder = reviewFolder(R, {reviewFile(R + "/big.bin", c.childBytes)}, c.folderBytes - c.childBytes);
    const auto entries = buildFolderReviewEntries(folder, kMinimum, *test::processPaths());
    EXPECT_EQ(entries.size(), c.listed ? 1u : 0u) << c.folderBytes << " " << c.childBytes;
  }
}

TEST(FolderReviewEntriesTest, SingleEntriesCarryTheirOwnFacts) {
  // disk.img takes 1 GiB on disk but is 4 GiB long. It ties with build on disk bytes, and the
  // expected ids keep the order given here: e1 for the file, e2 for build, and e3 for the file one
  // level down.
  InventoryNode folder = reviewFolder(R, {reviewFile(R + "/disk.img", kGiB, 1'700'000'000, 4 * kGiB),
                                          reviewFolder(R + "/build", {reviewFile(R + "/build/o.bin", kGiB)})});
  const auto entries = buildFolderReviewEntries(folder, kMinimum, *test::processPaths());
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].id, "e1");
  EXPECT_EQ(entries[0].kind, FolderReviewEntry::Kind::file);
  EXPECT_EQ(entries[0].relativePath, "disk.img");
  EXPECT_EQ(entries[0].members, std::vector<std::string>{R + "/disk.img"});
  EXPECT_EQ(entries[0].logicalBytes, 4 * kGiB);
  EXPECT_EQ(entries[0].newest, 1'700'000'000);
  // The per-member maps and the examples are filled for groups; a single file leaves them empty.
  EXPECT_TRUE(entries[0].memberTimes.empty() && entries[0].memberBytes.empty() && entries[0].examples.empty());
  EXPECT_EQ(entries[1].kind, FolderReviewEntry::Kind::folder);
  EXPECT_EQ(entries[1].relativePath, "build");
  EXPECT_EQ(entries[2].id, "e3");
  EXPECT_EQ(entries[2].relativePath, "build/o.bin");
}

TEST(FolderReviewEntriesTest, LikeFilesBecomeGroups) {
  struct Case {
    const char* name;
    std::vector<InventoryNode> children;
    std::vector<std::string> expected;  // relative paths, in order
  };
  // Five files make 300 MiB, which is above the 256 MiB floor, so the "five logs" case can fail
  // only on the number of files. In the "-thumb" case the three leftover pictures make 180 MiB and
  // are also fewer than six, so they get no second group.
  const uint64_t each = 60 * kMiB;  // six reach the floor together, none alone
  const Case cases[] = {
      {"six logs", files(R, "run#.log", 6, each), {"*.log"}},
      {"five logs", files(R, "run#.log", 5, each), {}},
      {"extensions compared lower-cased", join(files(R, "a#.LOG", 3, each), files(R, "b#.log", 3, each)), {"*.log"}},
      {"no extension, no group", files(R, "core#.", 8, each), {}},
      {"a stem carved out, the rest too few",
       join(files(R, "x#-thumb.png", 7, each), files(R, "IMG_#.png", 3, each)),
       {"*-thumb.png"}},
      {"one stem for all: one plain group", files(R, "#-shot.png", 8, each), {"*.png"}},
      {"a stem carved without a dash",
       join(files(R, "Icon#-Small.png", 6, each), files(R, "IMG_#.png", 6, each)),
       {"*.png", "*small.png"}},
  };
  for (const Case& c : cases) {
    InventoryNode folder = reviewFolder(R, c.children);
    const auto entries = buildFolderReviewEntries(folder, kMinimum, *test::processPaths());
    EXPECT_EQ(paths(entries), c.expected) << c.name;
  }
}

TEST(FolderReviewEntriesTest, AGroupListsWhatItHolds) {
  std::vector<InventoryNode> logs = files(R + "/logs", "run#.log", 6, 60 * kMiB);
  // Zero stands for an unknown time. The group must skip it, or its oldest time would come out as
  // 0 instead of the 1,500,000,000 set on the next file.
  logs[2].oldest = 0;
  logs[3].oldest = 1'500'000'000;
  InventoryNode folder = reviewFolder(R, {reviewFolder(R + "/logs", logs, 0)});
  // The logs folder itself comes first and its group second, because a folder's content is listed
  // a level after the folder.
  const auto entries = buildFolderReviewEntries(folder, kMinimum, *test::processPaths());
  ASSERT_EQ(entries.size(), 2u);
  const FolderReviewEntry& group = entries[1];
  EXPECT_EQ(group.kind, FolderReviewEntry::Kind::group);
  EXPECT_EQ(group.relativePath, "logs/*.log");
  EXPECT_EQ(group.fileCount, 6u);
  EXPECT_EQ(group.physicalBytes, 360 * kMiB);
  EXPECT_EQ(group.newest, 1'600'000'005);
  EXPECT_EQ(group.oldest, 1'500'000'000);
  EXPECT_EQ(group.memberTimes.size(), 6u);
  EXPECT_EQ(group.memberBytes.at(R + "/logs/run4.log"), 60 * kMiB);
  EXPECT_EQ(group.examples, (std::vector<std::string>{"run0.log", "run1.log", "run2.log"}));
}

TEST(FolderReviewEntriesTest, ProtectedFilesAreNeverNamed) {
  std::vector<InventoryNode> zips = files(R, "old#.zip", 6, 60 * kMiB);
  // At 300 MiB this file is above the floor by itself, so only its protected name keeps it from
  // getting an entry.
  zips.push_back(reviewFile(R + "/credentials-old.zip", 300 * kMiB));
  InventoryNode folder = reviewFolder(R, zips);
  const auto entries = buildFolderReviewEntries(folder, kMinimum, *test::processPaths());
  ASSERT_EQ(entries.size(), 1u) << "the refused file gets no entry of its own";
  const FolderReviewEntry& group = entries[0];
  // The refused file counts in the totals but can't be moved: 6 members against 7 files, and 6 x
  // 60 + 300 = 660 MiB. Its size stays in memberBytes, while members and examples leave it out.
  EXPECT_EQ(group.members.size(), 6u);
  EXPECT_EQ(group.fileCount, 7u);
  EXPECT_EQ(group.physicalBytes, 660 * kMiB);
  EXPECT_TRUE(group.memberBytes.contains(R + "/credentials-old.zip"));
  for (const std::string& example : group.examples) EXPECT_NE(example, "credentials-old.zip");

  // A group of refused files only is no group, and covers nothing.
  InventoryNode secrets = reviewFolder(R, files(R, "secrets#.key", 6, 60 * kMiB));
  // The six keys hold 360 MiB, enough in number and size for a group, but with no member left the
  // entry is dropped.
  EXPECT_TRUE(buildFolderReviewEntries(secrets, kMinimum, *test::processPaths()).empty());
}

TEST(FolderReviewEntriesTest, AGroupMemberNeverStandsAlone) {
  // Five small logs are one short of a group; huge.log is the sixth. Being in the group, it gets
  // no entry of its own although 1 GiB is well above the floor.
  std::vector<InventoryNode> logs = files(R, "run#.log", 5, 10 * kMiB);
  logs.push_back(reviewFile(R + "/huge.log", kGiB));
  InventoryNode folder = reviewFolder(R, logs);
  EXPECT_EQ(paths(buildFolderReviewEntries(folder, kMinimum, *test::processPaths())),
            std::vector<std::string>{"*.log"});
}

TEST(FolderReviewEntriesTest, TheListGrowsBreadthFirstBiggestFolderFirst) {
  InventoryNode small = reviewFolder(R + "/Archive", {reviewFile(R + "/Archive/2019.tar", kGiB)});
  InventoryNode large =
      reviewFolder(R + "/Media", {reviewFile(R + "/Media/a.mov", 2 * kGiB), reviewFile(R + "/Media/b.mov", kGiB)});
  // The first level is ordered by size: Media with 3 GiB, x.iso with 2, Archive with 1. The second
  // level then follows that folder order, so both files of Media come before the one of Archive.
  // The 5 GiB of loose bytes give no entry.
  InventoryNode folder = reviewFolder(R, {small, large, reviewFile(R + "/x.iso", 2 * kGiB)}, 5 * kGiB);
  const auto entries = buildFolderReviewEntries(folder, kMinimum, *test::processPaths());
  EXPECT_EQ(paths(entries),
            (std::vector<std::string>{"Media", "x.iso", "Archive", "Media/a.mov", "Media/b.mov", "Archive/2019.tar"}));
  for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i].id, "e" + std::to_string(i + 1));
}

TEST(FolderReviewEntriesTest, ANearlyWholeSubFolderIsLookedThrough) {
  InventoryNode inner =
      reviewFolder(R + "/a/b", {reviewFile(R + "/a/b/c.bin", 2 * kGiB), reviewFile(R + "/a/b/d.bin", kGiB)});
  // The sub folder has 3072 of 3172 MiB. Its own entry would say nearly the same as the one for a,
  // so its files are listed in its place.
  InventoryNode a = reviewFolder(R + "/a", {inner}, 100 * kMiB);  // b holds 96 % of a
  InventoryNode folder = reviewFolder(R, {a}, 0);
  EXPECT_EQ(paths(buildFolderReviewEntries(folder, kMinimum, *test::processPaths())),
            (std::vector<std::string>{"a", "a/b/c.bin", "a/b/d.bin"}))
      << "a gets its entry (the reviewed folder is never looked through); a/b is looked through";
}

TEST(FolderReviewEntriesTest, NoMoreThanSixtyEntries) {
  std::vector<InventoryNode> children;
  // Each folder of 1 GiB passes the floor, as 1/400 of 70 GiB is about 179 MiB and the minimum
  // applies. The first level alone fills the list, so the files inside are never reached.
  for (int i = 0; i < 70; ++i)
    children.push_back(
        reviewFolder(R + "/f" + std::to_string(i), {reviewFile(R + "/f" + std::to_string(i) + "/x", kGiB)}));
  InventoryNode folder = reviewFolder(R, children);
  const auto entries = buildFolderReviewEntries(folder, kMinimum, *test::processPaths());
  ASSERT_EQ(entries.size(), 60u);
  EXPECT_EQ(entries.back().id, "e60");
  for (const auto& entry : entries) EXPECT_EQ(entry.kind, FolderReviewEntry::Kind::folder) << "no second pass";
}

TEST(FolderReviewEntriesTest, AFullListTakesOneMoreGroupAndNothingElse) {
  // Fifty-nine blank entries leave one free place. The groups hold 600, 360 and 300 MiB and
  // big.bin 1 GiB, yet the place goes to the largest group and not to the larger single file. The
  // empty return value means no sub folder is left to expand.
  std::vector<FolderReviewEntry> entries(59);
  InventoryNode node = reviewFolder(
      R, join(files(R, "a#.log", 6, 100 * kMiB), files(R, "b#.txt", 6, 60 * kMiB), files(R, "c#.csv", 6, 50 * kMiB),
              std::vector<InventoryNode>{reviewFile(R + "/big.bin", kGiB)}));
  EXPECT_TRUE(expandReviewNode(node, node, kMinimum, *test::processPaths(), entries).empty());
  ASSERT_EQ(entries.size(), 60u);
  EXPECT_EQ(entries.back().id, "e60");
  EXPECT_EQ(entries.back().relativePath, "*.log") << "the biggest group first";
}

// A stem key is the last piece of the name before the extension, lower-cased. pickExamples uses it
// for variety: in the longer list thumb has three names, small two, large and tiny one each, so
// large wins the third place by name. Each stem gives its first name in order, such as
// w-thumb.png.
TEST(FolderReviewEntriesTest, ExamplesAndStemKeys) {
  struct KeyCase {
    const char* name;
    const char* key;
  };
  // The pieces "0001" and "v2" give no key, so numbered files don't each form a stem of their own.
  // Only the last extension is cut, which leaves "tar" for archive.tar.gz, and lower-casing
  // reaches beyond ASCII.
  const KeyCase keys[] = {{"photo-thumb.png", "thumb"}, {"report.pdf", "report"},    {"IMG_0001.jpg", ""},
                          {"notes_v2.txt", ""},         {"Icon-Small.png", "small"}, {"archive.tar.gz", "tar"},
                          {".hidden", "hidden"},        {"Ärger.txt", "ärger"}};
  for (const KeyCase& c : keys) EXPECT_EQ(reviewStemKey(c.name), c.key) << c.name;

  // These names end in digits and share the empty key, so the picks are simply the names in sorted
  // order.
  EXPECT_EQ(pickExamples({"b1.txt", "a2.txt", "c3.txt"}, 3), (std::vector<std::string>{"a2.txt", "b1.txt", "c3.txt"}));
  // One of each of the three biggest stem groups.
  EXPECT_EQ(
      pickExamples(
          {"x-thumb.png", "y-thumb.png", "a-small.png", "b-small.png", "c-large.png", "z-tiny.png", "w-thumb.png"}, 3),
      (std::vector<std::string>{"w-thumb.png", "a-small.png", "c-large.png"}));
  EXPECT_TRUE(pickExamples({}, 3).empty());
}

TEST(FolderReviewEntriesTest, KindsHaveTheirRawValues) {
  for (auto kind : {FolderReviewEntry::Kind::folder, FolderReviewEntry::Kind::file, FolderReviewEntry::Kind::group})
    EXPECT_EQ(parseFolderReviewEntryKind(rawValue(kind)), kind);
  // Parsing is case-sensitive, and an unknown value gives nullopt instead of a default kind.
  EXPECT_EQ(parseFolderReviewEntryKind("Folder"), std::nullopt);
}

}  // namespace
}  // namespace bm
