/*
 * Checks the comparison that turns walked candidates into groups of identical files, from whole
 * reports down to single reads. Most tests write files into a temporary tree, have candidates made
 * of them and run a DuplicateComparer; some change the candidates or the files in between, or
 * repeat the run with other worker counts and expect the same report. The CandidateReadingTest
 * cases call the opening, sampling and hashing steps directly. Checks that need a cold page cache
 * drop the pages first and are skipped where the file system keeps them.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "base/CleanerError.h"
#include "base/HexString.h"
#include "platform/CloneAttributes.h"
#include "reviews/CandidateReading.h"
#include "reviews/ContentHash.h"
#include "reviews/DuplicateComparer.h"
#include "reviews/ExactDuplicates.h"
#include "reviews/ReviewsTestSupport.h"
#include "support/Stops.h"

namespace bm {
namespace {

using test::candidatesOf;
using test::kMiB;
using test::patterned;

// Returns the comparer without running it, so a test can still set its processors, progress,
// clones or dataless members.
DuplicateComparer comparerOf(DuplicateCandidates candidates, DuplicateOptions options = {}, std::stop_token stop = {}) {
  DuplicateComparer comparer;
  comparer.candidates = std::move(candidates);
  comparer.options = options;
  comparer.stop = std::move(stop);
  return comparer;
}

// Makes the candidates and compares them in one step, for tests that change nothing in between.
DuplicateReport compareAll(const std::vector<std::string>& paths, const std::string& home,
                           DuplicateOptions options = {}, std::stop_token stop = {}) {
  return comparerOf(candidatesOf(paths, home), options, std::move(stop)).run();
}

// The root of the tree doubles as the home folder, so "Documents/b" in the tree lies in the home's
// Documents.
class DuplicateComparerTest : public ::testing::Test {
 protected:
  test::TempTree tree;
  std::string home() const { return tree.root(); }
};

// Drops the files' pages from the page cache; false where the file system
// keeps pages it was asked to drop.
bool dropPages(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    // POSIX_FADV_DONTNEED leaves dirty pages in place, so the file is written out first; the
    // length 0 in the call below means up to the end of the file. The first page alone is then
    // looked at, as a sign of whether the file system obeys.
    if (!fd || ::fsync(fd.get()) != 0) return false;
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_DONTNEED);
    if (rangeIsCached(fd.get(), 0, 4096)) return false;
  }
  return true;
}

TEST_F(DuplicateComparerTest, EqualFilesFormOneGroup) {
  const std::string data = patterned(2 * kMiB, 1);
  const std::string a = tree.file("Downloads/a.bin", data);
  const std::string b = tree.file("Documents/b.bin", data);
  // Of the same size as the other two, so it is its content that has to keep it out of the group.
  const std::string other = tree.file("c.bin", patterned(2 * kMiB, 2));
  const DuplicateReport report = compareAll({a, b, other}, home());
  ASSERT_EQ(report.groups.size(), 1u);
  const DuplicateGroup& group = report.groups[0];
  EXPECT_EQ(group.size, 2 * kMiB);
  EXPECT_EQ(group.suggestedKeep, b);  // Documents is a preferred folder
  ASSERT_EQ(group.files.size(), 2u);
  EXPECT_EQ(group.files[0].path, b);
  EXPECT_EQ(group.files[1].path, a);
  // The id is 32 bytes written as 64 lowercase hex digits.
  EXPECT_EQ(group.id.size(), 64u);
  EXPECT_EQ(group.id.find_first_not_of("0123456789abcdef"), std::string::npos);
  // Files that took part are counted, with or without a twin: a, b and c.bin.
  EXPECT_EQ(report.comparedFiles, 3);
  EXPECT_EQ(report.unconfirmedBytes, 0u);
  EXPECT_FALSE(report.truncated);
  EXPECT_EQ(report.scannedCount, 3u);
}

// Three names of one inode are one file. One name stands for it, the other two are counted as
// ignored, and a single file leaves nothing to compare.
TEST_F(DuplicateComparerTest, HardLinksAreOneCopy) {
  const std::string a = tree.file("a", patterned(2 * kMiB, 1));
  const std::string b = tree.hardlink("a", "b");
  const std::string c = tree.hardlink("a", "c");
  const DuplicateReport report = compareAll({a, b, c}, home());
  EXPECT_TRUE(report.groups.empty());
  EXPECT_EQ(report.hardLinksIgnored, 2);
  EXPECT_EQ(report.comparedFiles, 0);
}

// Documents/b is the copy to keep, and removing a would free no space while z still names the same
// inode. The two contents are read and found equal, yet no group is reported.
TEST_F(DuplicateComparerTest, AHardLinkedCopyBesideTheKeepFreesNothing) {
  const std::string data = patterned(2 * kMiB, 1);
  const std::string a = tree.file("a", data);
  tree.hardlink("a", "z");
  const std::string b = tree.file("Documents/b", data);
  const DuplicateReport report = compareAll({a, tree.path("z"), b}, home());
  EXPECT_TRUE(report.groups.empty());
  EXPECT_EQ(report.hardLinksIgnored, 1);
  EXPECT_EQ(report.comparedFiles, 2);
}

TEST_F(DuplicateComparerTest, EqualHeadAndTailWithADifferentMiddleIsNoGroup) {
  std::string first = patterned(2 * kMiB, 1);
  std::string second = first;
  // Offset 1 MiB of 2 MiB lies far from both ends, so the head and tail samples agree and the full
  // read has to find the difference.
  second[kMiB] = static_cast<char>(second[kMiB] ^ 0x5a);
  const DuplicateReport report = compareAll({tree.file("a", first), tree.file("b", second)}, home());
  EXPECT_TRUE(report.groups.empty());
  EXPECT_EQ(report.comparedFiles, 2);
}

TEST_F(DuplicateComparerTest, SmallFilesAndPackagesNeverTakePart) {
  // One byte short of 1 MiB, which is below the default minimum size.
  const std::string small = patterned(kMiB - 1, 1);
  DuplicateCandidates candidates = candidatesOf({tree.file("a", small), tree.file("b", small)}, home());
  const std::string big = patterned(2 * kMiB, 3);
  // These two are equal and large enough to take part, so it is the isPackage flag that keeps them
  // out.
  candidates.walk.candidates.push_back(test::candidateAt(tree.file("p1", big)));
  candidates.walk.candidates.push_back(test::candidateAt(tree.file("p2", big)));
  candidates.walk.candidates[2].isPackage = true;
  candidates.walk.candidates[3].isPackage = true;
  const DuplicateReport report = comparerOf(candidates).run();
  EXPECT_TRUE(report.groups.empty());
  EXPECT_EQ(report.comparedFiles, 0);
}

TEST_F(DuplicateComparerTest, ClonesCountOnceAndAreNamedOnTheirCopy) {
  const std::string data = patterned(5 * kMiB, 4);
  DuplicateCandidates candidates = candidatesOf(
      {tree.file("Documents/clone1", data), tree.file("Documents/clone2", data), tree.file("copy", data)}, home());
  // The files share no storage by design of the test; an equal cloneID says that they do. clone1,
  // born at 100 and so before clone2, stands for both and names clone2 in sharedWith. With the
  // separate copy that makes two files in the group and one clone ignored.
  candidates.walk.candidates[0].cloneID = 77;
  candidates.walk.candidates[1].cloneID = 77;
  candidates.walk.candidates[0].born = 100;
  candidates.walk.candidates[1].born = 200;
  candidates.walk.candidates[2].born = 300;
  const DuplicateReport report = comparerOf(candidates).run();
  EXPECT_EQ(report.cloneCopiesIgnored, 1);
  ASSERT_EQ(report.groups.size(), 1u);
  const DuplicateGroup& group = report.groups[0];
  ASSERT_EQ(group.files.size(), 2u);
  EXPECT_EQ(group.files[0].path, tree.path("Documents/clone1"));
  EXPECT_EQ(group.files[0].sharedWith, std::vector<std::string>{tree.path("Documents/clone2")});
  EXPECT_EQ(group.files[1].path, tree.path("copy"));
}

// Removing clone1 frees nothing while clone2 shares its blocks. The copy in Documents is the one
// to keep, so no copy is left whose removal would free space, and the group is dropped.
TEST_F(DuplicateComparerTest, NoGroupWhenTheOnlyOtherCopyIsShared) {
  const std::string data = patterned(5 * kMiB, 4);
  DuplicateCandidates candidates =
      candidatesOf({tree.file("clone1", data), tree.file("clone2", data), tree.file("Documents/keep", data)}, home());
  candidates.walk.candidates[0].cloneID = 9;
  candidates.walk.candidates[1].cloneID = 9;
  const DuplicateReport report = comparerOf(candidates).run();
  EXPECT_TRUE(report.groups.empty());
  EXPECT_EQ(report.cloneCopiesIgnored, 1);
}

// Stands in for a file system that shares extents: private bytes by name.
class FakeCloneReader final : public CloneAttributeReader {
 public:
  std::map<std::string, uint64_t> privateBytes;
  std::optional<CloneInfo> read(int, const std::string& name, const FileStatus&) override {
    auto it = privateBytes.find(name);
    // A name not in the map is answered with "not known", which differs from zero: zero says that
    // removing the file frees nothing.
    if (it == privateBytes.end()) return std::nullopt;
    return CloneInfo{it->second, std::nullopt, std::nullopt};
  }
};

class ReflinkTest : public DuplicateComparerTest {
 protected:
  std::shared_ptr<FakeCloneReader> reader = std::make_shared<FakeCloneReader>();
  // Compares through the fake reader.
  DuplicateReport compareAll(const std::vector<std::string>& paths, const std::string& home) const {
    DuplicateComparer comparer = comparerOf(candidatesOf(paths, home));
    // The comparer holds a plain pointer, and the fixture keeps the reader alive through the run.
    // In this fixture the name compareAll means this member, which hides the free function.
    comparer.clones = reader.get();
    return comparer.run();
  }
};

TEST_F(ReflinkTest, AReflinkedCopyCountsOnlyItsPrivateBytes) {
  const std::string data = patterned(2 * kMiB, 5);
  const std::string keep = tree.file("Documents/keep", data);
  const std::string partly = tree.file("partly", data);
  const std::string fully = tree.file("fully", data);
  // The numbers are what removing each file would free. fully would free nothing, so it stays
  // listed in the group but is no extra copy. partly counts with its 4096 bytes and not with its 2
  // MiB, which makes extraBytes() 4096 in all.
  reader->privateBytes = {{"keep", 2 * kMiB}, {"partly", 4096}, {"fully", 0}};
  const DuplicateReport report = compareAll({keep, partly, fully}, home());
  ASSERT_EQ(report.groups.size(), 1u);
  const DuplicateGroup& group = report.groups[0];
  ASSERT_EQ(group.files.size(), 3u);
  ASSERT_EQ(group.extraCopies().size(), 1u);
  EXPECT_EQ(group.extraCopies()[0].path, partly);
  EXPECT_EQ(group.extraBytes(), 4096u);
  EXPECT_EQ(report.extraCopyCount(), 1);
}

TEST_F(ReflinkTest, NoGroupWhenEveryOtherCopyHoldsNoPrivateBytes) {
  const std::string data = patterned(2 * kMiB, 5);
  // b is the one copy beside the file kept in Documents, and it holds nothing of its own, so there
  // is no space to offer.
  reader->privateBytes = {{"b", 0}};
  const DuplicateReport report = compareAll({tree.file("Documents/a", data), tree.file("b", data)}, home());
  EXPECT_TRUE(report.groups.empty());
}

TEST_F(DuplicateComparerTest, NoBudgetStopsAtTheFirstSample) {
  const std::string data = patterned(2 * kMiB, 1);
  DuplicateOptions options;
  // With nothing to spend, the run ends before any samples have paired files up. It is truncated,
  // but there are no paired bytes yet to call unconfirmed, unlike with the group cap of zero
  // below.
  options.compareBudget = 0;
  const DuplicateReport report = compareAll({tree.file("a", data), tree.file("b", data)}, home(), options);
  EXPECT_TRUE(report.groups.empty());
  EXPECT_TRUE(report.truncated);
  EXPECT_EQ(report.unconfirmedBytes, 0u);
}

TEST_F(DuplicateComparerTest, AGroupCapOfZeroLeavesEverythingUnconfirmed) {
  const std::string one = patterned(2 * kMiB, 1);
  const std::string two = patterned(3 * kMiB, 2);
  const std::vector<std::string> paths{tree.file("a", one), tree.file("b", one), tree.file("c", two),
                                       tree.file("d", two), tree.file("e", two)};
  DuplicateOptions options;
  options.maximumGroups = 0;
  const DuplicateReport report = compareAll(paths, home(), options);
  EXPECT_TRUE(report.groups.empty());
  EXPECT_TRUE(report.truncated);
  uint64_t expected = 0;
  // One copy of each content would be kept, so one of a and b counts and two of c, d and e. The
  // sum is of physical bytes, the space on disk, not of file lengths.
  for (const std::string& p : {paths[1], paths[3], paths[4]}) expected += test::candidateAt(p).physicalBytes;
  EXPECT_EQ(report.unconfirmedBytes, expected);
}

TEST_F(DuplicateComparerTest, ACancelDuringTheLastReadThrows) {
  const std::string data = patterned(2 * kMiB, 1);
  // Progress comes before the sample entry and before the full one: a stop
  // that comes as the full reads start ends with the error, never a report.
  std::stop_source stop;
  int reports = 0;
  DuplicateComparer comparer =
      comparerOf(candidatesOf({tree.file("a", data), tree.file("b", data)}, home()), {}, stop.get_token());
  comparer.progress = [&](const ReviewProgress&) {
    if (++reports == 2) stop.request_stop();
  };
  EXPECT_THROW(
      {
        try {
          // The inner try checks the kind and the text of the error, then throws it on so that
          // EXPECT_THROW can check its type.
          comparer.run();
        } catch (const CleanerError& e) {
          EXPECT_TRUE(e.isCancellation());
          EXPECT_STREQ(e.what(), "Operation cancelled");
          throw;
        }
      },
      CleanerError);
}

// The candidates are made while both files exist, so the one for b is out of date when the run
// comes to open it. It drops out without an error, and a is left as the one file compared.
TEST_F(DuplicateComparerTest, AFileGoneAfterTheWalkIsDropped) {
  const std::string data = patterned(2 * kMiB, 1);
  DuplicateCandidates candidates = candidatesOf({tree.file("a", data), tree.file("b", data)}, home());
  ::unlink(tree.path("b").c_str());
  const DuplicateReport report = comparerOf(candidates).run();
  EXPECT_TRUE(report.groups.empty());
  EXPECT_EQ(report.comparedFiles, 1);
}

TEST_F(DuplicateComparerTest, EmptyCandidatesKeepTheWalkFacts) {
  DuplicateCandidates candidates;
  candidates.scope = {home(), home()};
  // A start two seconds back shows that the duration counts from the start of the walk and not
  // from run(). The bound of 1900 ms leaves some slack.
  candidates.started = Date::now().addingSeconds(-2);
  candidates.walk.nodeCount = 12;
  candidates.walk.datalessSkipped = 3;
  candidates.walk.truncated = true;
  candidates.walk.warnings = {"Cannot read x"};
  const DuplicateReport report = comparerOf(candidates).run();
  EXPECT_TRUE(report.groups.empty());
  EXPECT_EQ(report.scannedCount, 12u);
  EXPECT_EQ(report.datalessSkipped, 3);
  EXPECT_TRUE(report.truncated);
  EXPECT_EQ(report.warnings, candidates.walk.warnings);
  EXPECT_GE(report.durationMs, 1900u);
}

TEST_F(DuplicateComparerTest, GroupsComeMostSpaceFirst) {
  const std::string small = patterned(2 * kMiB, 1);
  const std::string large = patterned(4 * kMiB, 2);
  const DuplicateReport report = compareAll(
      {tree.file("s1", small), tree.file("s2", small), tree.file("l1", large), tree.file("l2", large)}, home());
  // One spare copy of 4 MiB frees more than one of 2 MiB, so the large pair comes first although
  // its files were given last.
  ASSERT_EQ(report.groups.size(), 2u);
  EXPECT_EQ(report.groups[0].size, 4 * kMiB);
  EXPECT_EQ(report.groups[1].size, 2 * kMiB);
  for (const DuplicateGroup& group : report.groups) EXPECT_EQ(group.files.front().path, group.suggestedKeep);
}

// Copies whose heads and tails agree but whose middles fall into several
// contents: each content with two or more copies is a group of its own, with
// an id of its own, and a copy alone in its content is none.
TEST_F(DuplicateComparerTest, CopiesReadSideBySideSplitIntoTheirContents) {
  const std::string base = patterned(5 * kMiB, 7);
  // Offset 0 stands for "no change" and returns the base itself; any other offset has bits of its
  // byte flipped.
  auto variant = [&](size_t at) {
    std::string data = base;
    if (at) data[at] = static_cast<char>(data[at] ^ 0x33);
    return data;
  };
  // The changes at 2 MiB + 5 and 4 MiB - 3 lie well inside the 5 MiB, so all six files share one
  // sample and the full read has to split them: a three times, b twice, c once.
  const std::string a = variant(0), b = variant(2 * kMiB + 5), c = variant(4 * kMiB - 3);
  const std::vector<std::string> paths{tree.file("a1", a), tree.file("b1", b), tree.file("a2", a),
                                       tree.file("c1", c), tree.file("b2", b), tree.file("a3", a)};
  // Filled by the first run, with one worker, and held against each later run.
  std::optional<std::pair<std::string, std::string>> ids;
  for (int processors : {1, 2, 8}) {
    DuplicateComparer comparer = comparerOf(candidatesOf(paths, home()));
    comparer.processors = processors;
    const DuplicateReport report = comparer.run();
    ASSERT_EQ(report.groups.size(), 2u) << processors;
    EXPECT_EQ(report.groups[0].files.size(), 3u);  // three copies free the most
    EXPECT_NE(report.groups[0].id, report.groups[1].id);
    if (!ids) ids = std::pair{report.groups[0].id, report.groups[1].id};
    EXPECT_EQ(report.groups[0].id, ids->first) << processors;  // the same on any worker count
    EXPECT_EQ(report.groups[1].id, ids->second) << processors;
    std::vector<std::string> second;
    for (const DuplicateFile& file : report.groups[1].files) second.push_back(file.path);
    // The check is about which files are in the group, not their order, so they are sorted first.
    std::sort(second.begin(), second.end());
    EXPECT_EQ(second, (std::vector<std::string>{paths[1], paths[4]}));
    EXPECT_EQ(report.comparedFiles, 6);
    EXPECT_FALSE(report.truncated);
  }
}

// Many size groups on several workers give the report one worker gives.
TEST_F(DuplicateComparerTest, TheReportDoesNotDependOnTheWorkers) {
  std::vector<std::string> paths;
  // The sizes lie 4096 bytes apart, so each content is a size group of its own. The copies go 1,
  // 2, 3 in turn with content % 3: contents 0, 3, 6 and 9 have one copy and form no group, which
  // leaves 8 of the 12.
  for (unsigned content = 0; content < 12; ++content) {
    const std::string data = patterned(kMiB + content * 4096, content);
    for (unsigned copy = 0; copy < 1 + content % 3; ++copy)
      paths.push_back(tree.file("c" + std::to_string(content) + "/" + std::to_string(copy), data));
  }
  DuplicateComparer alone = comparerOf(candidatesOf(paths, home()));
  alone.processors = 1;
  DuplicateReport expected = alone.run();
  EXPECT_EQ(expected.groups.size(), 8u);
  for (int processors : {2, 8}) {
    DuplicateComparer comparer = comparerOf(candidatesOf(paths, home()));
    comparer.processors = processors;
    DuplicateReport report = comparer.run();
    // The time taken differs between runs, so it is evened out before the reports are compared as
    // a whole.
    report.durationMs = expected.durationMs;
    EXPECT_EQ(report, expected) << processors;
  }
}

// Size groups of more copies than are read side by side are sorted file by
// file on every worker and the copies that pair up compared byte for byte:
// two contents of many copies each, and copies alone in theirs.
TEST_F(DuplicateComparerTest, AGroupOfVeryManyCopiesIsConfirmedFileByFile) {
  const std::string data = patterned(3000, 8);
  std::string other = data;
  // With samples of 64 bytes at each end, a change at byte 1500 does not show in the sample, while
  // the one at 2999, the last byte, does. So 73 files share a sample and split into 70 and 3
  // later, and "last" stands apart from the start.
  other[1500] = 'x';
  std::string last = data;
  last[2999] = 'y';
  std::vector<std::string> paths;
  for (int i = 0; i < 70; ++i) paths.push_back(tree.file("many/" + std::to_string(i), data));
  for (int i = 0; i < 3; ++i) paths.push_back(tree.file("many/other" + std::to_string(i), other));
  paths.push_back(tree.file("many/last", last));
  DuplicateOptions options;
  // The files have 3000 bytes, far below the default minimum, so the limit is lowered to let them
  // in.
  options.minimumBytes = 1;
  options.sampleBytes = 64;
  // Cached whole they are compared side by side at once; from the disk their
  // middles are hashed first.
  for (const auto& [processors, cold] : {std::pair{1, false}, {2, false}, {8, false}, {1, true}, {8, true}}) {
    // Where pages cannot be dropped, a cold round would just repeat a warm one, so it is passed
    // over.
    if (cold && !dropPages(paths)) continue;
    DuplicateComparer comparer = comparerOf(candidatesOf(paths, home()), options);
    comparer.processors = processors;
    const DuplicateReport report = comparer.run();
    ASSERT_EQ(report.groups.size(), 2u) << processors << cold;
    EXPECT_EQ(report.groups[0].files.size(), 70u);
    EXPECT_EQ(report.groups[1].files.size(), 3u);
    for (const DuplicateGroup& group : report.groups) {
      EXPECT_EQ(group.id.size(), 64u);
      EXPECT_EQ(group.id.find_first_not_of("0123456789abcdef"), std::string::npos);
    }
    EXPECT_FALSE(report.truncated);
  }
}

// Copies of one kind: sparse files of one size starting with 'a' and ending
// with 'z', with `bytes` written at their offsets; named "many/<name><i>",
// or "many/<name>" when there is one.
struct CopyKind {
  std::string name;
  int count = 1;
  // Pairs of offset and value. What is not listed reads as zero, as the holes of a sparse file do.
  std::vector<std::pair<off_t, char>> bytes;
};

std::vector<std::string> sparseCopies(test::TempTree& tree, off_t size, const std::vector<CopyKind>& kinds) {
  std::vector<std::string> paths;
  for (const CopyKind& kind : kinds) {
    for (int i = 0; i < kind.count; ++i) {
      const std::string path =
          test::sparseFile(tree, "many/" + kind.name + (kind.count > 1 ? std::to_string(i) : ""), size);
      UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
      // The shared 'a' and 'z' are added last and so written last: no kind can change the first or
      // the last byte, and all kinds keep the same ends.
      std::vector<std::pair<off_t, char>> bytes = kind.bytes;
      bytes.emplace_back(0, 'a');
      bytes.emplace_back(size - 1, 'z');
      for (const auto& [at, byte] : bytes) EXPECT_EQ(::pwrite(fd.get(), &byte, 1, at), 1);
      paths.push_back(path);
    }
  }
  return paths;
}

// The sizes of the report's groups, smallest first, each group holding
// copies of one kind only.
std::vector<size_t> groupSizesOfOneKind(const DuplicateReport& report) {
  std::vector<size_t> sizes;
  for (const DuplicateGroup& group : report.groups) {
    sizes.push_back(group.files.size());
    const std::string first = group.files.front().path;
    // Cuts the copy's number off the path: a path ending in "many/plain12" is shortened to
    // "many/plain". The other paths of the group must start with the same text.
    const std::string kind = first.substr(0, first.find_last_not_of("0123456789") + 1);
    for (const DuplicateFile& file : group.files) EXPECT_EQ(file.path.substr(0, kind.size()), kind);
  }
  std::sort(sizes.begin(), sizes.end());
  return sizes;
}

// A group of very many copies of a larger file is hashed at the middle
// first, and only the copies whose middles pair up are read on: copies that
// differ only there, only elsewhere, or not at all each end where they belong.
TEST_F(DuplicateComparerTest, VeryManyCopiesAreToldApartAtTheMiddleAndThenTheRest) {
  const off_t size = 3 * static_cast<off_t>(kMiB) + 7;
  // The size is 3145735, so the middle is byte 1572867, in the second MiB, while "elsewhere" is
  // byte 2097157, in the third. A read of the middle chunk therefore tells the "middle" copies
  // from the plain ones but not the "elsewhere" copies.
  const off_t middle = size / 2;
  const off_t elsewhere = 2 * static_cast<off_t>(kMiB) + 5;
  const std::vector<std::string> paths = sparseCopies(tree, size,
                                                      {{"plain", 36, {}},
                                                       {"middle", 24, {{middle, 'm'}}},
                                                       {"elsewhere", 3, {{elsewhere, 'e'}}},
                                                       {"alone-head", 1, {{static_cast<off_t>(kMiB) / 2, 'h'}}},
                                                       {"alone-middle", 1, {{middle + 1, 'x'}}}});
  DuplicateOptions options;
  options.sampleBytes = 4096;
  for (const auto& [processors, cold] : {std::pair{1, false}, {2, false}, {8, false}, {1, true}, {8, true}}) {
    if (cold && !dropPages(paths)) continue;
    DuplicateComparer comparer = comparerOf(candidatesOf(paths, home()), options);
    comparer.processors = processors;
    const DuplicateReport report = comparer.run();
    // 36, 24, 3 and the two lone copies make the 65 files compared; the lone ones are read but
    // form no group.
    EXPECT_EQ(groupSizesOfOneKind(report), (std::vector<size_t>{3, 24, 36})) << processors;
    EXPECT_EQ(report.comparedFiles, 65) << processors;
    EXPECT_FALSE(report.truncated) << processors;
  }
}

// However many copies pair up at the middle, they are compared side by side
// byte for byte, each opened for its reads only: the run holds a descriptor
// or two per worker, copies that differ only past the middle or only in the
// middle end where they belong, and read from the disk, no page it brought
// in stays cached.
TEST_F(DuplicateComparerTest, AnyNumberOfCopiesIsComparedSideBySideOnFewDescriptors) {
  const off_t size = 3 * static_cast<off_t>(kMiB) + 7;
  const off_t middle = size / 2;
  const off_t elsewhere = 2 * static_cast<off_t>(kMiB) + 5;
  const std::vector<std::string> paths = sparseCopies(tree, size,
                                                      {{"plain", 280, {}},
                                                       {"elsewhere", 12, {{elsewhere, 'e'}}},
                                                       {"middle", 5, {{middle, 'm'}}},
                                                       {"alone-past", 1, {{elsewhere + 1, 'p'}}},
                                                       {"alone-head", 1, {{static_cast<off_t>(kMiB) / 2, 'h'}}}});
  DuplicateOptions options;
  options.sampleBytes = 4096;
  for (const auto& [processors, cold] : {std::pair{1, false}, {8, false}, {8, true}}) {
    if (cold && !dropPages(paths)) continue;
    DuplicateComparer comparer = comparerOf(candidatesOf(paths, home()), options);
    comparer.processors = processors;
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    rlimit few = limit;
    // Leaves 40 descriptors beyond those already open for 299 files, so a run that kept each copy
    // open would run out. The soft limit alone is lowered, which lets the old value be put back
    // without privileges.
    few.rlim_cur = static_cast<rlim_t>(test::openDescriptorCount() + 40);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
    const DuplicateReport report = comparer.run();
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    EXPECT_EQ(groupSizesOfOneKind(report), (std::vector<size_t>{5, 12, 280})) << processors << cold;
    EXPECT_FALSE(report.truncated);
    // The pages can be expected to be gone only in a round that began without them.
    if (!cold) continue;
    for (const std::string& path : paths) {
      UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
      // Dividing by 4096 and multiplying again rounds down to the start of a page: the middle,
      // 1572867, becomes 1572864.
      for (int64_t at :
           {int64_t{0}, int64_t{middle} / 4096 * 4096, int64_t{elsewhere} / 4096 * 4096, int64_t{size} - 4096})
        EXPECT_FALSE(rangeIsCached(fd.get(), at, 4096)) << path << " at " << at;
    }
  }
}

// Copies of a large file are compared region by region on several workers:
// a copy that differs only deep inside one region, or only in its last
// byte, is no duplicate; equal copies are.
TEST_F(DuplicateComparerTest, LargeCopiesComparedByRegionSplitWhereTheyDiffer) {
  const off_t size = 200 * static_cast<off_t>(kMiB) + 123;
  // The files are sparse, so 200 MiB each take up little more than the blocks that hold the marked
  // bytes; the rest reads as zero.
  auto sparseWith = [&](const std::string& name, std::vector<std::pair<off_t, char>> bytes) {
    const std::string path = test::sparseFile(tree, name, size);
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
    for (const auto& [at, byte] : bytes) EXPECT_EQ(::pwrite(fd.get(), &byte, 1, at), 1);
    return path;
  };
  const std::vector<std::pair<off_t, char>> marks{{0, 'a'}, {size - 1, 'z'}};
  auto with = [&](off_t at, char byte) {
    std::vector<std::pair<off_t, char>> changed = marks;
    changed.emplace_back(at, byte);
    return changed;
  };
  // All five share the size and both ends. a and b are equal; c has its 'q' one byte later, d has
  // it at 5 MiB, and e has an extra 'w'. That one lies 5000 bytes before the end, just outside the
  // 4096-byte tail sample, so e too has to be told apart by the full read.
  const std::vector<std::string> paths{
      sparseWith("Documents/a", with(150 * static_cast<off_t>(kMiB), 'q')), sparseWith("b", with(150 * kMiB, 'q')),
      sparseWith("c", with(150 * static_cast<off_t>(kMiB) + 1, 'q')), sparseWith("d", with(5 * kMiB, 'q')),
      sparseWith("e", {{0, 'a'}, {size - 1, 'z'}, {150 * static_cast<off_t>(kMiB), 'q'}, {size - 5000, 'w'}})};
  DuplicateOptions options;
  options.sampleBytes = 4096;
  for (int processors : {1, 2, 8}) {
    DuplicateComparer comparer = comparerOf(candidatesOf(paths, home()), options);
    comparer.processors = processors;
    const DuplicateReport report = comparer.run();
    ASSERT_EQ(report.groups.size(), 1u) << processors;
    ASSERT_EQ(report.groups[0].files.size(), 2u) << processors;
    EXPECT_EQ(report.groups[0].files[0].path, paths[0]);
    EXPECT_EQ(report.groups[0].files[1].path, paths[1]);
    EXPECT_FALSE(report.truncated);
  }
}

// The group cap counts the groups of the entries before each entry in score
// order, as one worker reading them one after another would: never more
// entries read into the report because several workers read at once, and
// truncated exactly when an entry was left out.
TEST_F(DuplicateComparerTest, TheGroupCapAndTruncatedHoldAtAnyWorkerCount) {
  std::vector<std::string> paths;
  // Ten contents of two copies; the first entry by score (the largest) holds
  // two contents of one sample, so it alone brings two groups.
  for (unsigned content = 0; content < 10; ++content) {
    // The sizes run down from 30000 for content 0 to 21000 for content 9, with no two alike, so
    // each content is an entry of its own and their order is fixed.
    const std::string data = patterned(20000 + (10 - content) * 1000, content + 20);
    for (unsigned copy = 0; copy < 2; ++copy)
      paths.push_back(tree.file("c" + std::to_string(content) + "/" + std::to_string(copy), data));
  }
  std::string largest = patterned(60000, 40);
  std::string largestOther = largest;
  // Byte 30000 is the middle of the 60000, outside the 1024-byte samples, so the a and b pairs
  // stay one entry until they are read in full.
  largestOther[30000] = static_cast<char>(largestOther[30000] ^ 0x55);
  for (const char* name : {"big/a1", "big/a2"}) paths.push_back(tree.file(name, largest));
  for (const char* name : {"big/b1", "big/b2"}) paths.push_back(tree.file(name, largestOther));
  struct Case {
    int64_t cap;
    size_t groups;
    bool truncated;
  };
  // The cap is checked before an entry is read, not after each group. With a cap of 1 the first
  // entry is read at a count of 0 and brings two groups, so 2 come out; a cap of 2 stops at the
  // same place, and a cap of 3 lets one more entry in. All entries together give 2 + 10 = 12
  // groups, so 12 leaves nothing out and 11 leaves out the last.
  for (const Case& c : {Case{0, 0, true}, Case{1, 2, true}, Case{2, 2, true}, Case{3, 3, true}, Case{11, 11, true},
                        Case{12, 12, false}}) {
    DuplicateOptions options;
    options.minimumBytes = 1;
    options.sampleBytes = 1024;
    options.maximumGroups = c.cap;
    std::optional<DuplicateReport> alone;
    for (int processors : {1, 2, 8}) {
      // The order in which several workers finish can vary, so those counts are tried four times;
      // one worker needs a single round.
      for (int round = 0; round < (processors == 1 ? 1 : 4); ++round) {
        DuplicateComparer comparer = comparerOf(candidatesOf(paths, home()), options);
        comparer.processors = processors;
        DuplicateReport report = comparer.run();
        EXPECT_EQ(report.groups.size(), c.groups) << c.cap << " " << processors;
        EXPECT_EQ(report.truncated, c.truncated) << c.cap << " " << processors;
        if (!alone) alone = report;
        report.durationMs = alone->durationMs;
        EXPECT_EQ(report, *alone) << c.cap << " " << processors;
      }
    }
  }
}

// A copy that changed after its sample is not read in full: its identity is
// checked again when it is opened for the comparison.
TEST_F(DuplicateComparerTest, ACopyChangedAfterItsSampleLeavesTheGroup) {
  const std::string data = patterned(2 * kMiB, 9);
  const std::vector<std::string> paths{tree.file("Documents/a", data), tree.file("b", data), tree.file("c", data)};
  int reports = 0;
  DuplicateComparer comparer = comparerOf(candidatesOf(paths, home()));
  // The second progress report comes between the samples and the full reads. chmod moves the
  // change time and leaves the content equal, so it is the identity check and not the bytes that
  // takes c out of the group.
  comparer.progress = [&](const ReviewProgress&) {
    if (++reports == 2) {
      ASSERT_EQ(::chmod(paths[2].c_str(), 0600), 0);  // as the full read starts
    }
  };
  const DuplicateReport report = comparer.run();
  ASSERT_EQ(report.groups.size(), 1u);
  ASSERT_EQ(report.groups[0].files.size(), 2u);
  EXPECT_EQ(report.groups[0].files[1].path, paths[1]);
}

// Pages the comparison brought into the page cache leave it again, samples
// included; pages the user had cached stay.
TEST_F(DuplicateComparerTest, ReadingLeavesThePageCacheAsItWas) {
  const std::string data = patterned(3 * kMiB + 100, 10);
  const std::string cold = tree.file("cold", data);
  const std::string warm = tree.file("Documents/warm", data);
  // As large as the other two but with a content of its own, so it is sampled and pairs with
  // nothing. Its pages have to be gone afterwards as well.
  const std::string lone = tree.file("lone", patterned(3 * kMiB + 100, 11));
  for (const std::string& path : {cold, warm, lone}) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(::fsync(fd.get()), 0);
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_DONTNEED);
    if (rangeIsCached(fd.get(), 0, 4096)) GTEST_SKIP() << "this file system keeps pages it was asked to drop";
  }
  {
    // Reading the whole file brings the pages of warm into the cache before the comparison, as if
    // the user had just used it; cold and lone stay out.
    UniqueFd fd(::open(warm.c_str(), O_RDONLY | O_CLOEXEC));
    std::string read(data.size(), '\0');
    ASSERT_EQ(::pread(fd.get(), read.data(), read.size(), 0), static_cast<ssize_t>(read.size()));
  }
  const DuplicateReport report = compareAll({cold, warm, lone}, home());
  ASSERT_EQ(report.groups.size(), 1u);
  for (const auto& [path, cached] : {std::pair{cold, false}, {lone, false}, {warm, true}}) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    EXPECT_EQ(rangeIsCached(fd.get(), 0, 4096), cached) << path;
    EXPECT_EQ(rangeIsCached(fd.get(), static_cast<int64_t>(data.size()) - 4096, 4096), cached) << path;
  }
}

// A group of very many copies read from the disk keeps the middles it read
// first only until the copies that pair up there are compared: afterwards no
// page it brought in is cached, of the copies compared or of the copy whose
// middle paired with none.
TEST_F(DuplicateComparerTest, VeryManyCopiesLeaveThePageCacheAsItWas) {
  const std::string data = patterned(3 * kMiB + 100, 14);
  std::string other = data;
  // Half of 3145828 is byte 1572914, far from the 4096-byte samples at the ends, so this copy
  // shares the sample of the others and parts from them at the middle read.
  other[data.size() / 2] ^= 0x55;
  std::vector<std::string> paths;
  for (int i = 0; i < 66; ++i) paths.push_back(tree.file("many/" + std::to_string(i), data));
  paths.push_back(tree.file("many/other", other));
  if (!dropPages(paths)) GTEST_SKIP() << "this file system keeps pages it was asked to drop";
  DuplicateOptions options;
  options.sampleBytes = 4096;
  const DuplicateReport report = compareAll(paths, home(), options);
  ASSERT_EQ(report.groups.size(), 1u);
  EXPECT_EQ(report.groups[0].files.size(), 66u);
  const auto size = static_cast<int64_t>(data.size());
  const auto chunk = static_cast<int64_t>(kMiB);
  for (const std::string& path : paths) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    // The middle value is the start of the 1 MiB chunk that holds the middle: 1572914 / 1048576 *
    // 1048576 is 1048576.
    for (int64_t at : {int64_t{0}, size / 2 / chunk * chunk, size - 4096})
      EXPECT_FALSE(rangeIsCached(fd.get(), at, 4096)) << path << " at " << at;
  }
}

// The kernel's count of cached pages and mincore over a mapping tell the same
// ranges and chunks apart.
TEST_F(DuplicateComparerTest, BothWaysOfAskingThePageCacheAgree) {
  const std::string data = patterned(3 * kMiB + 100, 12);
  UniqueFd fd(::open(tree.file("part", data).c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_EQ(::fsync(fd.get()), 0);
  ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_DONTNEED);
  if (rangeIsCached(fd.get(), 0, 4096)) GTEST_SKIP() << "this file system keeps pages it was asked to drop";
  ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_RANDOM);  // no read-ahead beyond what is read below
  // Covers the first MiB whole and 8192 bytes of the second, so one chunk is cached in full, one
  // in part and the rest not at all.
  std::string read(kMiB + 8192, '\0');
  ASSERT_EQ(::pread(fd.get(), read.data(), read.size(), 0), static_cast<ssize_t>(read.size()));
  const int64_t size = static_cast<int64_t>(data.size());
  struct Case {
    int64_t offset;
    int64_t length;
    bool cached;
  };
  // A range counts as cached only if all of it is. The range from 0 to 2 MiB starts cached and
  // still is not; the one at 1 MiB + 4096 has its first 4096 bytes in the cache and the next 4096
  // out of it. The last 100 bytes check a range that ends with the file inside a page.
  const Case cases[] = {{0, 4096, true},          {0, kMiB, true},           {4096, 8192, true},
                        {kMiB, 8192, true},       {0, 2 * kMiB, false},      {2 * kMiB, 4096, false},
                        {size - 100, 100, false}, {kMiB + 4096, 8192, false}};
  for (PageCacheAsk ask : {PageCacheAsk::countWhereKnown, PageCacheAsk::byMapping}) {
    const bool byMapping = ask == PageCacheAsk::byMapping;
    for (const Case& c : cases)
      EXPECT_EQ(rangeIsCached(fd.get(), c.offset, c.length, ask), c.cached)
          << byMapping << " " << c.offset << "+" << c.length;
    // The file has four chunks. Chunk 1 begins with 8192 cached bytes and must still not count as
    // cached, and chunk 3 is the tail of 100 bytes.
    const CachedChunks chunks(fd.get(), size, ask);
    EXPECT_TRUE(chunks.cached(0)) << byMapping;
    for (int64_t chunk : {1, 2, 3}) EXPECT_FALSE(chunks.cached(chunk)) << byMapping << " " << chunk;
  }
  ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_DONTNEED);
}

TEST(ReadPacingTest, AReportedSpinningDiskIsBelievedOnlyWhenItsReadsTakeASpinningDisksTime) {
  // Stands for what the system reports of a device: 1 does not spin, all the others do.
  ReadPacing pacing([](uint64_t device) { return std::optional<bool>(device != 1); });
  EXPECT_FALSE(pacing.oneAtATime(1));  // reported solid: together from the start
  // turn() returns a lock that is owned where reads must go one at a time and unowned where they
  // may go together.
  EXPECT_FALSE(pacing.turn(1).owns_lock());
  for (uint64_t device : {2, 3, 4, 5}) {
    EXPECT_TRUE(pacing.oneAtATime(device));  // reported spinning: one at a time while it is measured
    // The lock is a temporary and is released at the end of this statement, so the turn is free
    // again for the next caller.
    EXPECT_TRUE(pacing.turn(device).owns_lock());
  }
  for (int i = 0; i < ReadPacing::kMeasuredReads; ++i) {
    // True for i = 0, 3 and 6. Three odd reads must not decide the verdict, so it cannot rest on a
    // mean: device 4's would be (3 * 0.2 + 5 * 0.0003) / 8, about 0.075 s and slower than device
    // 3, yet device 4 has to be found not spinning.
    const bool few = i % 3 == 0;               // 3 of the 8 reads
    pacing.measured(2, 0.0002);                // a virtual disk's time
    pacing.measured(3, 0.009);                 // a spinning disk's
    pacing.measured(4, few ? 0.2 : 0.0003);    // a virtual disk whose few reads waited behind others'
    pacing.measured(5, few ? 0.0004 : 0.008);  // a spinning disk with a few reads from its cache
  }
  // Once all its reads are measured, a device reported as spinning keeps the lock or loses it by
  // its times alone; the report was the same for all four.
  for (uint64_t device : {2, 4}) {
    EXPECT_FALSE(pacing.oneAtATime(device)) << device;
    EXPECT_FALSE(pacing.turn(device).owns_lock()) << device;
  }
  for (uint64_t device : {3, 5}) {
    EXPECT_TRUE(pacing.oneAtATime(device)) << device;
    EXPECT_TRUE(pacing.turn(device).owns_lock()) << device;
  }
}

class CandidateReadingTest : public DuplicateComparerTest {
 protected:
  DuplicateComparer comparer;
  // Lent to each sampleDigest and fullHash call as the space they read into.
  std::vector<uint8_t> buffer = std::vector<uint8_t>(kMiB);
};

TEST_F(CandidateReadingTest, ALinkAnywhereInThePathIsNeverRead) {
  const std::string data = patterned(2 * kMiB, 1);
  tree.file("real/a", data);
  tree.symlink(tree.path("real/a"), "link");
  tree.symlink(tree.path("real"), "folderlink");
  for (const std::string relative : {"link", "folderlink/a"}) {
    // Everything but the path is taken from the real file, so device, inode and times match what
    // the link leads to. The refusal can thus come from the link alone, be it the last part of the
    // path or a folder on the way.
    ReviewCandidate candidate = test::candidateAt(tree.path("real/a"));
    candidate.path = tree.path(relative);
    EXPECT_FALSE(comparer.sampleDigest(candidate, buffer)) << relative;
    EXPECT_EQ(comparer.fullHash(candidate, UINT64_MAX, buffer).outcome, DuplicateComparer::ReadOutcome::unreadable);
  }
}

TEST_F(CandidateReadingTest, AFileReplacedOrTouchedSinceTheWalkIsNotRead) {
  const std::string path = tree.file("a", patterned(2 * kMiB, 1));
  const ReviewCandidate measured = test::candidateAt(path);
  ASSERT_TRUE(comparer.sampleDigest(measured, buffer));
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);  // a new change time
  EXPECT_FALSE(comparer.sampleDigest(measured, buffer));
  tree.file("a.new", patterned(2 * kMiB, 1));
  ASSERT_EQ(::rename(tree.path("a.new").c_str(), path.c_str()), 0);  // a new inode
  // The old measurement is given the new file's change time, so that time no longer tells them
  // apart; the inode is still the old file's and has to.
  ReviewCandidate replaced = measured;
  replaced.changedSec = test::candidateAt(path).changedSec;
  replaced.changedNsec = test::candidateAt(path).changedNsec;
  EXPECT_FALSE(comparer.sampleDigest(replaced, buffer));
}

TEST_F(CandidateReadingTest, IdentityComparesTheWhole64BitDevice) {
  const std::string path = tree.file("a", "x");
  const ReviewCandidate candidate = test::candidateAt(path);
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  EXPECT_TRUE(comparer.isSameFile(fd.get(), candidate));
  ReviewCandidate otherDevice = candidate;
  otherDevice.device += 1ull << 32;  // equal in its low 32 bits
  EXPECT_FALSE(comparer.isSameFile(fd.get(), otherDevice));
}

TEST_F(CandidateReadingTest, AChangeWhileOpenMakesTheFileAnother) {
  const std::string path = tree.file("a", "x");
  const ReviewCandidate candidate = test::candidateAt(path);
  UniqueFd fd = comparer.openCandidate(candidate);
  ASSERT_TRUE(fd);
  // The descriptor matched when it was opened. isSameFile reads the status anew, so a change made
  // while the file is open shows at the next call.
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  EXPECT_FALSE(comparer.isSameFile(fd.get(), candidate));
}

TEST_F(CandidateReadingTest, ADatalessFileIsNeverRead) {
  const ReviewCandidate candidate = test::candidateAt(tree.file("a", "x"));
  DuplicateComparer cloudy;
  // Calls any file dataless, so the predicate is what refuses the file; the default comparer opens
  // the same candidate below.
  cloudy.dataless = DatalessPredicate([](const FileStatus&, const std::string&) { return true; });
  EXPECT_FALSE(cloudy.openCandidate(candidate));
  EXPECT_TRUE(comparer.openCandidate(candidate));
}

// Builds the digest apart from the comparer's own code: the size as eight bytes, lowest first,
// then the regions in the given order. A size of 131073, or 0x20001, starts with the bytes 01 00
// 02 00.
Sha256Digest expectedSample(const std::string& data, const std::vector<std::pair<size_t, size_t>>& regions) {
  Sha256 digest;
  uint8_t size[8];
  for (int i = 0; i < 8; ++i) size[i] = static_cast<uint8_t>(static_cast<uint64_t>(data.size()) >> (8 * i));
  digest.update(std::span<const uint8_t>(size, 8));
  for (auto [offset, length] : regions) digest.update(std::string_view(data).substr(offset, length));
  return digest.finish();
}

TEST_F(CandidateReadingTest, SampleIsTheSizeThenTheWholeFileOrItsHeadAndTail) {
  // 131072 is twice 65536: up to that size the file is hashed whole, once. One byte more and it is
  // the first 65536 bytes and the last 65536 from offset 65537 on, which leaves byte 65536 out of
  // the sample.
  const std::string whole = patterned(131072, 1);
  const std::string split = patterned(131073, 2);
  EXPECT_EQ(comparer.sampleDigest(test::candidateAt(tree.file("whole", whole)), buffer),
            expectedSample(whole, {{0, 131072}}));
  EXPECT_EQ(comparer.sampleDigest(test::candidateAt(tree.file("split", split)), buffer),
            expectedSample(split, {{0, 65536}, {131073 - 65536, 65536}}));
}

TEST_F(CandidateReadingTest, SamplesOfEqualEndsButDifferentSizesDiffer) {
  std::string shorter = patterned(300000, 3);
  // The 1000 bytes go in at the middle, so the first and last 65536 bytes stay the same and the
  // size at the front of the sample has to make the difference.
  std::string longer = shorter.substr(0, 150000) + std::string(1000, 'x') + shorter.substr(150000);
  EXPECT_NE(comparer.sampleDigest(test::candidateAt(tree.file("a", shorter)), buffer),
            comparer.sampleDigest(test::candidateAt(tree.file("b", longer)), buffer));
}

// The full hash is the content hash of the whole file, whatever the chunks it
// was read in, and a change of any one byte changes it.
TEST_F(CandidateReadingTest, FullHashIsTheContentHashOfEveryByte) {
  const std::string data = patterned(3 * kMiB + 17, 4);
  ContentHash whole;
  whole.update(std::span(reinterpret_cast<const uint8_t*>(data.data()), data.size()));
  const DuplicateComparer::FullHash full =
      comparer.fullHash(test::candidateAt(tree.file("a", data)), UINT64_MAX, buffer);
  ASSERT_EQ(full.outcome, DuplicateComparer::ReadOutcome::digest);
  EXPECT_EQ(full.hash, whole.finish());
  // The first and last byte, both sides of offset 32, and the first bytes after 1 MiB and 3 MiB:
  // data.size() - 17 is exactly 3 MiB, where the short last piece begins.
  for (size_t at : {size_t{0}, size_t{31}, size_t{32}, kMiB, data.size() - 17, data.size() - 1}) {
    std::string changed = data;
    changed[at] = static_cast<char>(changed[at] ^ 1);
    const DuplicateComparer::FullHash other =
        comparer.fullHash(test::candidateAt(tree.file("b" + std::to_string(at), changed)), UINT64_MAX, buffer);
    EXPECT_NE(other.hash, full.hash) << at;
  }
  // A trailing zero byte is not nothing.
  const DuplicateComparer::FullHash longer =
      comparer.fullHash(test::candidateAt(tree.file("z", data + std::string(1, '\0'))), UINT64_MAX, buffer);
  EXPECT_NE(longer.hash, full.hash);
  // The deadline 0 has long passed, yet an empty file still gives a digest, that of no input at
  // all.
  const DuplicateComparer::FullHash empty = comparer.fullHash(test::candidateAt(tree.file("e")), 0, buffer);
  EXPECT_EQ(empty.outcome, DuplicateComparer::ReadOutcome::digest);
  EXPECT_EQ(empty.hash, ContentHash().finish());
}

TEST_F(CandidateReadingTest, APassedDeadlineOrACancelStopsAtTheCheckpoint) {
  // Read through the 1 MiB buffer this is 65 chunks, enough to reach the checkpoint at 64, where
  // the deadline and the stop are looked at.
  const ReviewCandidate big = test::candidateAt(test::sparseFile(tree, "big", 65 * kMiB));
  EXPECT_EQ(comparer.fullHash(big, 0, buffer).outcome, DuplicateComparer::ReadOutcome::outOfTime);
  DuplicateComparer cancelling = comparerOf({}, {}, test::stoppedToken());
  // A stop has no outcome of its own here: it comes back as unreadable, not as outOfTime, even
  // with the latest possible deadline.
  EXPECT_EQ(cancelling.fullHash(big, UINT64_MAX, buffer).outcome, DuplicateComparer::ReadOutcome::unreadable);
  // Below 64 chunks there is no checkpoint: a late deadline reads through.
  const ReviewCandidate small = test::candidateAt(test::sparseFile(tree, "small", 63 * kMiB));
  EXPECT_EQ(comparer.fullHash(small, 0, buffer).outcome, DuplicateComparer::ReadOutcome::digest);
}

TEST_F(CandidateReadingTest, ReadingLeavesTheAccessTimeAlone) {
  const std::string path = tree.file("a", patterned(2 * kMiB, 1));
  tree.setTimes("a", 1'000'000'000, 1'600'000'000);  // atime older than mtime: a read would update it
  const ReviewCandidate candidate = test::candidateAt(path);
  ASSERT_TRUE(comparer.sampleDigest(candidate, buffer));
  ASSERT_EQ(comparer.fullHash(candidate, UINT64_MAX, buffer).outcome, DuplicateComparer::ReadOutcome::digest);
  EXPECT_EQ(statPath(path)->accessed.seconds, 1'000'000'000);
}

TEST_F(CandidateReadingTest, NoDescriptorIsLeft) {
  const std::string data = patterned(2 * kMiB, 1);
  // Three equal files go through the samples and the full comparison, so the descriptors of both
  // steps must be closed by the time the run returns.
  const int before = test::openDescriptorCount();
  compareAll({tree.file("a", data), tree.file("b", data), tree.file("c", data)}, home());
  EXPECT_EQ(test::openDescriptorCount(), before);
}

}  // namespace
}  // namespace bm
