/*
 * Checks the review of large old files from its parts up to whole runs. The first tests cover
 * kinds by extension, report sums, the paths a catalogue already covers, and the two sources of
 * last-opened dates: the desktop's recently used list and a file attribute. The finder tests then
 * feed invented walk candidates through a fixed clock, a table of opening records and a parsed
 * mount table. The finder drops what is small, young, covered or recently used, and labels the
 * rest with the evidence for its age.
 */
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <cstring>
#include <map>

#include "base/CleanerError.h"
#include "platform/Home.h"
#include "reviews/LargeOldFinder.h"
#include "support/FixturePaths.h"
#include "support/Stops.h"
#include "support/TempTree.h"

namespace bm {
namespace {

TEST(LargeOldModelTest, KindsFromTheExtension) {
  // Only the last extension of the last component counts, in any letter case: `backup.tar.gz` goes
  // by `gz`, and `/h/dir.mov/readme.txt` is not a video. A trailing slash is ignored. A leading
  // dot starts a hidden name, not an extension, and a name ending in a dot has none.
  const std::pair<const char*, LargeOldKind> cases[] = {
      {"/h/Trip.MOV", LargeOldKind::video},
      {"/h/clip.Mp4", LargeOldKind::video},
      {"/h/backup.tar.gz", LargeOldKind::archive},
      {"/h/archive.ZIP", LargeOldKind::archive},
      {"/h/VM.vmwarevm", LargeOldKind::diskImage},
      {"/h/Disk.sparsebundle/", LargeOldKind::diskImage},
      {"/h/notes", LargeOldKind::other},
      {"/h/.profile", LargeOldKind::other},
      {"/h/name.", LargeOldKind::other},
      {"/h/a.qcow2", LargeOldKind::diskImage},
      {"/h/dir.mov/readme.txt", LargeOldKind::other},
  };
  for (auto [path, kind] : cases) EXPECT_EQ(classifyLargeOldKind(path), kind) << path;
  // Unlike extensions, stored kind names must match exactly, so the capital V gives no kind.
  EXPECT_EQ(parseLargeOldKind("Video"), std::nullopt);
  EXPECT_EQ(parseLargeOldKind("diskImage"), LargeOldKind::diskImage);
  EXPECT_STREQ(largeOldKindTitle(LargeOldKind::diskImage), "Disk images");
}

TEST(LargeOldModelTest, ReportSumsSaturate) {
  LargeOldReport report;
  EXPECT_EQ(report.totalBytes(), 0u);
  EXPECT_EQ(report.fileTimesOnlyCount(), 0);
  EXPECT_TRUE(report.itemsOfKind(LargeOldKind::video).empty());
  // Two of these add up to 2^64, which would wrap to 0 without saturation. The second item gets an
  // `opened` evidence below, so only the first, with its default evidence, counts as known by file
  // times alone.
  LargeOldItem item{"/a", 1ull << 63, LargeOldKind::video, false, {}, 0, 0};
  report.items = {item, item};
  report.items[1].path = "/b";
  report.items[1].evidence = {LastUseEvidence::Kind::opened, Date::fromSeconds(5)};
  EXPECT_EQ(report.totalBytes(), UINT64_MAX);
  EXPECT_EQ(report.bytesOfKind(LargeOldKind::video), UINT64_MAX);
  EXPECT_EQ(report.bytesOfKind(LargeOldKind::archive), 0u);
  EXPECT_EQ(report.fileTimesOnlyCount(), 1);
}

Target targetOf(std::vector<std::pair<std::string, std::optional<std::string>>> specs, bool enabled = true) {
  Target target;
  target.enabled = enabled;
  for (auto& [templatePath, pattern] : specs) {
    PathSpec spec;
    spec.templatePath = templatePath;
    spec.pattern = pattern;
    spec.enabled = enabled;
    // Excluding everything shows that coverage ignores exclusions: the paths below are covered all
    // the same.
    spec.exclude = {"*"};
    target.paths.push_back(spec);
  }
  return target;
}

TEST(ReviewCatalogCoverageTest, RootsAndPatternsCoverWhatTheCatalogueNames) {
  const std::string home = HomePaths::ofProcess().home;
  // The second target is disabled and still covers its paths, so coverage follows what the
  // catalogue names, not what is switched on.
  const ReviewCatalogCoverage coverage(
      {
          targetOf({{"/home/ann/.Cache", std::nullopt}}),
          targetOf({{"/home/ann/.var/app", "*/data"}}, false),
          targetOf({{"/opt/Caf\xc3\xa9", ""}}),
          targetOf({{"/tools", "/"}}),
          targetOf({{"/apps", "*.AppImage"}}),
          targetOf({{"~/.npm", std::nullopt}}),
          targetOf({{"/srv/slash/", std::nullopt}}),
      },
      *test::pathsOf(home));
  const std::pair<std::string, bool> cases[] = {
      {"/home/ann/.cache", true},
      {"/home/ann/.cache/x/y", true},
      {"/home/ann/.cacheOld", false},
      {"/home/ann/.var/app/X/Data", true},
      {"/home/ann/.var/app/X/Data/deep/file", true},
      {"/home/ann/.var/app/X", false},
      {"/home/ann/.var/app/.X/Data", false},
      {"/home/ann/.var/app", false},
      {"/opt/Cafe\xcc\x81/file", true},
      {"/tools", false},
      {"/tools/anything", true},
      {"/apps/Thing.AppImage/x", true},
      {"/apps/.hidden.AppImage", false},
      {home + "/.npm/_cacache", true},
      {home + "/.npmrc", false},
      {"/srv/slash/inside", true},
      {"/srv/slashed", false},
  };
  for (const auto& [path, covered] : cases) EXPECT_EQ(coverage.covers(path), covered) << path;
  EXPECT_FALSE(ReviewCatalogCoverage({}, *test::pathsOf(home)).covers("/anything"));
  EXPECT_TRUE(ReviewCatalogCoverage({targetOf({{"~", std::nullopt}})}, *test::pathsOf(home)).covers(home + "/x"));
  // "~" is the home the coverage is made for, not the process's.
  const ReviewCatalogCoverage elsewhere({targetOf({{"~/.cache", std::nullopt}})}, *test::pathsOf("/fixture/ann"));
  // The same `~` template covers the fixture's home and not the process's, so the two must not be
  // mixed when a review runs for another home.
  EXPECT_TRUE(elsewhere.covers("/fixture/ann/.cache/x"));
  EXPECT_FALSE(elsewhere.covers(home + "/.cache/x"));
}

TEST(RecentlyUsedTest, EachLocalFileGetsItsNewestDate) {
  // The first bookmark's newest date sits on the application element, later than the bookmark's
  // own three dates. `a&b.iso` appears twice, and the 2020 date has to survive the older 2019 one
  // that follows it. The web address is no local file, which leaves two entries. Percent escapes
  // and XML entities must both be decoded, or the paths would not match those of a walk.
  const std::string xbel = R"(<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0" xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks">
  <bookmark href="file:///home/u/Videos/Trip%20one.mp4" added="2021-01-01T10:00:00Z" modified="2021-02-01T10:00:00.5Z" visited="2021-01-05T10:00:00Z">
    <info><metadata owner="http://freedesktop.org">
      <bookmark:applications>
        <bookmark:application name="mpv" exec="&apos;mpv %u&apos;" modified="2022-03-01T08:00:00Z" count="2"/>
      </bookmark:applications>
    </metadata></info>
  </bookmark>
  <bookmark href="file:///home/u/a&amp;b.iso" added="2020-05-01T00:00:00Z"/>
  <bookmark href="https://example.org/x" added="2023-01-01T00:00:00Z"></bookmark>
  <bookmark href="file:///home/u/a&amp;b.iso" added="2019-05-01T00:00:00Z"></bookmark>
</xbel>)";
  const auto dates = parseRecentlyUsed(xbel);
  ASSERT_EQ(dates.size(), 2u);
  EXPECT_EQ(dates.at("/home/u/Videos/Trip one.mp4"), *Date::parseIso8601("2022-03-01T08:00:00Z"));
  EXPECT_EQ(dates.at("/home/u/a&b.iso"), *Date::parseIso8601("2020-05-01T00:00:00Z"));
  EXPECT_TRUE(parseRecentlyUsed("").empty());
  // A list cut off inside a tag gives no entries.
  EXPECT_TRUE(parseRecentlyUsed("<bookmark href=\"file:///x\"").empty());
}

// Sets the attribute on the path itself without following a symbolic link. False can mean that the
// file system takes no user attributes, which the first caller uses to skip the rest of its test.
bool setLastUsed(const std::string& path, const void* value, size_t size) {
  return ::lsetxattr(path.c_str(), "user.com.apple.lastuseddate#PS", value, size, 0) == 0;
}

TEST(LastOpenedReaderTest, TheListAndTheAttributeMergeLaterWins) {
  test::TempTree tree;
  const std::string listed = tree.file("listed");
  const std::string both = tree.file("both");
  const std::string none = tree.file("none");
  const DesktopLastOpenedReader reader({{listed, Date::fromSeconds(1000)}, {both, Date::fromSeconds(5000)}});
  EXPECT_EQ(reader.record(none), LastOpenedRecord{});
  EXPECT_EQ(reader.record(listed), (LastOpenedRecord{Date::fromSeconds(1000), std::nullopt, false}));

  // The attribute holds 16 bytes: whole seconds, then nanoseconds. Here that makes 1,700,000,000.5
  // seconds, later than the listed 5000, so the attribute wins.
  const int64_t value[2] = {1'700'000'000, 500'000'000};
  if (!setLastUsed(both, value, 16)) GTEST_SKIP() << "no user extended attributes here";
  EXPECT_EQ(reader.record(both).lastOpened, Date::fromSeconds(1'700'000'000.5));
  EXPECT_EQ(lastUsedAttributeDate(both), Date::fromSeconds(1'700'000'000.5));
  EXPECT_FALSE(reader.record(both).indexed);

  // Now the attribute says 10 seconds and the list says 5000, so the list wins. The merge goes by
  // date, not by source.
  const int64_t early[2] = {10, 0};
  ASSERT_TRUE(setLastUsed(both, early, 16));
  EXPECT_EQ(reader.record(both).lastOpened, Date::fromSeconds(5000));
  // Zero seconds means no date, even with nanoseconds set.
  const int64_t zero[2] = {0, 5};
  ASSERT_TRUE(setLastUsed(none, zero, 16));
  EXPECT_FALSE(lastUsedAttributeDate(none));
  // The leading bytes are not zero, so it is the length that rules these values out: anything but
  // 16 bytes is not read as a date.
  const char twelve[12] = {1, 1, 1, 1};
  const char twenty[20] = {1, 1, 1, 1};
  ASSERT_TRUE(setLastUsed(none, twelve, 12));
  EXPECT_FALSE(lastUsedAttributeDate(none));
  ASSERT_TRUE(setLastUsed(none, twenty, 20));
  EXPECT_FALSE(lastUsedAttributeDate(none));
  EXPECT_FALSE(lastUsedAttributeDate(tree.path("missing")));
}

// Answers from a table in place of the desktop's sources and notes each path it is asked about, so
// a test can check which files were looked up at all. `asked` is mutable because `record` is
// const.
class TableReader final : public LastOpenedReading {
 public:
  std::map<std::string, LastOpenedRecord> records;
  mutable std::vector<std::string> asked;
  LastOpenedRecord record(const std::string& path) const override {
    asked.push_back(path);
    auto it = records.find(path);
    return it == records.end() ? LastOpenedRecord{} : it->second;
  }
};

// A fixed present keeps the cutoff and the ages the same on every run.
constexpr double kNow = 1'750'000'000;
constexpr double kDay = 86'400;
// 60 MiB, comfortably above the 50 MiB from which a file counts as large.
constexpr uint64_t kBig = 60 * 1024 * 1024;

// A candidate that passes the size and age tests unless the caller changes it: 800 days is well
// beyond the 365-day cutoff.
ReviewCandidate old(std::string path, uint64_t bytes = kBig, double age = 800 * kDay) {
  ReviewCandidate c;
  c.path = std::move(path);
  c.physicalBytes = bytes;
  c.modified = kNow - age;
  c.born = kNow - age;
  c.accessed = kNow - age;
  // Taken from the path so that different files do not look like hard links to one another. It
  // reads `c.path` because `path` has been moved from by now.
  c.inode = std::hash<std::string>{}(c.path);
  return c;
}

class LargeOldFinderTest : public ::testing::Test {
 protected:
  // Built anew on each call, so a test must change `mounts` before it calls this or `run`.
  LargeOldFinder finder() {
    LargeOldOptions options;
    options.now = Date::fromSeconds(kNow);
    return LargeOldFinder{
        options, ReviewCatalogCoverage({targetOf({{"/h/.cache", std::nullopt}})}, *test::pathsOf("/h")), reader, {}, {},
        mounts};
  }
  LargeOldReport run(std::vector<ReviewCandidate> candidates) {
    ReviewWalkResult walk;
    walk.candidates = std::move(candidates);
    // The node count and the warning are there only to be found again in the report.
    walk.nodeCount = 42;
    walk.warnings = {"w"};
    return finder().run(walk, Date::now());
  }
  // Shared with the finder, so a test can fill in records before a run and read `asked` after it.
  std::shared_ptr<TableReader> reader = std::make_shared<TableReader>();
  // The home on a root that records reads, as most do ("relatime").
  std::vector<MountEntry> mounts = parseMountInfo("27 1 8:2 / / rw,relatime - ext4 /dev/sda2 rw\n");
};

TEST_F(LargeOldFinderTest, OnlyLargeOldFilesOutsideTheCatalogueAreLookedUp) {
  // One file was modified yesterday and the other made yesterday; each is otherwise old. Either
  // date alone is enough to keep a file out.
  ReviewCandidate young = old("/h/young");
  young.modified = kNow - kDay;
  ReviewCandidate reborn = old("/h/reborn");
  reborn.born = kNow - kDay;
  // The size limit includes its own value: exactly 50 MiB is listed, one byte less is not. The
  // file below `.cache` is large and old, but the catalogue already covers it.
  const LargeOldReport report = run({old("/h/exact", 50 * 1024 * 1024), old("/h/less", 50 * 1024 * 1024 - 1),
                                     old("/h/.cache/huge", 5 * kBig), young, reborn});
  ASSERT_EQ(report.items.size(), 1u);
  EXPECT_EQ(report.items[0].path, "/h/exact");
  // Size, age and coverage are settled before the reader is asked, so files that fail them cost no
  // lookup.
  EXPECT_EQ(reader->asked, std::vector<std::string>{"/h/exact"});
  EXPECT_EQ(report.scannedCount, 42u);
  EXPECT_EQ(report.warnings, std::vector<std::string>{"w"});
  // 31,536,000 seconds are 365 days.
  EXPECT_EQ(report.cutoff, Date::fromSeconds(kNow - 31'536'000));
}

// A file is listed with its change time and size, so that a move can tell
// it was rewritten in place since; a package with neither.
TEST_F(LargeOldFinderTest, AFileIsListedAsItWas) {
  ReviewCandidate file = old("/h/file.iso");
  file.changedSec = 1'600'000'000;
  file.changedNsec = 42;
  // Differs from the physical size, so the test notices if the item were given the wrong one of
  // the two.
  file.logicalSize = kBig - 7;
  ReviewCandidate package = old("/h/Bundle.app");
  package.isPackage = true;
  const LargeOldReport report = run({file, package});
  ASSERT_EQ(report.items.size(), 2u);
  for (const LargeOldItem& item : report.items) {
    SCOPED_TRACE(item.path);
    EXPECT_EQ(item.changed,
              item.isPackage ? std::nullopt : std::optional(std::pair<int64_t, int64_t>(1'600'000'000, 42)));
    EXPECT_EQ(item.size, item.isPackage ? std::nullopt : std::optional<uint64_t>(kBig - 7));
  }
}

TEST_F(LargeOldFinderTest, TheEvidenceFollowsWhatIsKnown) {
  ReviewCandidate readLastWeek = old("/h/read-last-week.mkv");
  readLastWeek.accessed = kNow - 7 * kDay;
  ReviewCandidate openedLongAgo = old("/h/opened-long-ago.mkv");
  openedLongAgo.accessed = kNow - 7 * kDay;
  // A recorded opening outranks the access time. The file was read 7 days ago but last opened 600
  // days ago, so it stays listed with the 600-day date.
  reader->records["/h/opened-long-ago.mkv"] = {Date::fromSeconds(kNow - 600 * kDay), std::nullopt, false};
  reader->records["/h/opened-recently.iso"] = {Date::fromSeconds(kNow - 10 * kDay), std::nullopt, false};
  // Records without an opening fall back on their second date. At 30 days it is within the year
  // and the file is dropped; at 700 days the file is listed as not opened since then.
  reader->records["/h/added-lately.zip"] = {std::nullopt, Date::fromSeconds(kNow - 30 * kDay), true};
  reader->records["/h/added-long-ago.zip"] = {std::nullopt, Date::fromSeconds(kNow - 700 * kDay), true};
  const LargeOldReport report = run({readLastWeek, openedLongAgo, old("/h/opened-recently.iso"),
                                     old("/h/added-lately.zip"), old("/h/added-long-ago.zip"), old("/h/plain.bin")});
  std::map<std::string, LastUseEvidence> found;
  for (const LargeOldItem& item : report.items) found[item.path] = item.evidence;
  // Of six candidates three are gone: the one read last week with no record, the one opened 10
  // days ago and the one added 30 days ago.
  EXPECT_EQ(found.size(), 3u);
  EXPECT_EQ(found["/h/opened-long-ago.mkv"],
            (LastUseEvidence{LastUseEvidence::Kind::opened, Date::fromSeconds(kNow - 600 * kDay)}));
  EXPECT_EQ(found["/h/added-long-ago.zip"],
            (LastUseEvidence{LastUseEvidence::Kind::notOpenedSince, Date::fromSeconds(kNow - 700 * kDay)}));
  EXPECT_EQ(found["/h/plain.bin"],
            (LastUseEvidence{LastUseEvidence::Kind::fileTimesOnly, Date::fromSeconds(kNow - 800 * kDay)}));
}

// A file nothing records an opening of is judged by its access time only
// where the mount records reads; on a "noatime" mount (or one not in the
// table) its access time is no read, and it was not opened since it was
// last changed or made.
TEST_F(LargeOldFinderTest, AccessTimesCountOnlyWhereTheMountRecordsReads) {
  // A file belongs to the deepest mount point above it, compared by whole components.
  // `/h/archive/...` is on the noatime mount, while `/h/archived.iso` only shares its first
  // letters and is on the root, where its read 7 days ago counts and drops it.
  mounts = parseMountInfo(
      "27 1 8:2 / / rw,relatime - ext4 /dev/sda2 rw\n"
      "42 27 8:18 / /h/archive rw,noatime shared:7 - ext4 /dev/sdb2 rw\n");
  auto readAgo = [](std::string path, double days) {
    ReviewCandidate c = old(std::move(path));
    c.accessed = kNow - days * kDay;
    return c;
  };
  // A recorded opening counts on either mount: 10 days ago is recent, so this file is dropped
  // although its access time is 700 days old.
  reader->records["/h/archive/opened-lately.iso"] = {Date::fromSeconds(kNow - 10 * kDay), std::nullopt, false};
  const LargeOldReport report = run({readAgo("/h/read-last-week.mkv", 7), readAgo("/h/read-long-ago.mkv", 500),
                                     readAgo("/h/archive/read-last-week.mkv", 7),
                                     readAgo("/h/archive/opened-lately.iso", 700), readAgo("/h/archived.iso", 7)});
  std::map<std::string, LastUseEvidence> found;
  for (const LargeOldItem& item : report.items) found[item.path] = item.evidence;
  using K = LastUseEvidence::Kind;
  // On the root the access time, 500 days back, is the newest date and becomes the evidence. On
  // the noatime mount the access 7 days ago is ignored, which leaves the 800 days of the
  // modification and birth times.
  const std::map<std::string, LastUseEvidence> expected = {
      {"/h/read-long-ago.mkv", {K::fileTimesOnly, Date::fromSeconds(kNow - 500 * kDay)}},
      {"/h/archive/read-last-week.mkv", {K::notOpenedSince, Date::fromSeconds(kNow - 800 * kDay)}},
  };
  EXPECT_EQ(found, expected);

  // No mount table: nothing says the access times are reads.
  mounts.clear();
  const LargeOldReport unknown = run({readAgo("/h/read-last-week.mkv", 7)});
  ASSERT_EQ(unknown.items.size(), 1u);
  EXPECT_EQ(unknown.items[0].evidence, (LastUseEvidence{K::notOpenedSince, Date::fromSeconds(kNow - 800 * kDay)}));
  EXPECT_EQ(unknown.fileTimesOnlyCount(), 0);
}

TEST_F(LargeOldFinderTest, LargestFirstTiesByPathOneItemPerLinkedFile) {
  ReviewCandidate linkB = old("/h/link-b");
  ReviewCandidate linkA = old("/h/link-a");
  // Two names of one file: with more than one link and the same inode they must give a single
  // item, or its bytes would be counted twice.
  linkA.links = linkB.links = 2;
  linkA.inode = linkB.inode = 7;
  const LargeOldReport report = run({old("/h/z"), linkB, old("/h/big", 2 * kBig), linkA, old("/h/a")});
  std::vector<std::string> paths;
  for (const LargeOldItem& item : report.items) paths.push_back(item.path);
  // The largest comes first and the others, all of one size, follow by path. The linked file
  // appears as `link-a`, the first name by path, although `link-b` came earlier in the walk.
  EXPECT_EQ(paths, (std::vector<std::string>{"/h/big", "/h/a", "/h/link-a", "/h/z"}));
  EXPECT_EQ(report.items[0].kind, LargeOldKind::other);
}

TEST_F(LargeOldFinderTest, TheCapKeepsTheLargest) {
  std::vector<ReviewCandidate> candidates;
  // The sizes run from kBig to kBig + 500. The cap of 500 drops just the smallest, so the last
  // item listed has kBig + 1 bytes.
  for (int i = 0; i < 501; ++i) candidates.push_back(old("/h/f" + std::to_string(i), kBig + i));
  const LargeOldReport report = run(candidates);
  ASSERT_EQ(report.items.size(), 500u);
  EXPECT_EQ(report.items.front().physicalBytes, kBig + 500);
  EXPECT_EQ(report.items.back().physicalBytes, kBig + 1);
  // Reaching the cap does not set this flag.
  EXPECT_FALSE(report.truncated);
}

TEST_F(LargeOldFinderTest, ACancelGivesNoReport) {
  LargeOldFinder cancelling = finder();
  cancelling.stop = test::stoppedToken();
  ReviewWalkResult walk;
  walk.candidates = {old("/h/a")};
  EXPECT_THROW(cancelling.run(walk, Date::now()), CleanerError);
  // With no candidates to go through, a requested stop raises no error.
  walk.candidates.clear();
  EXPECT_NO_THROW(cancelling.run(walk, Date::now()));
}

}  // namespace
}  // namespace bm
