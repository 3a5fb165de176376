/*
 * Checks how the places behind System Data are listed, recognised and sized on disk. Text readers
 * for swap files, os-release and mount tables get literal strings; the walks run on real files in
 * a temporary tree passed as the root. locationTable gives the rows, measureLocation adds one row
 * to a LocationResults, and measure goes from a MeasureEnvironment, whose functions the tests
 * replace, to a finished measurement. Sizes are checked as ranges, chosen so that a row wrongly
 * counted or left out falls outside them. One test works on a real btrfs and skips itself where
 * that can't be set up.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "base/Cancellation.h"
#include "disk/SystemDataLocations.h"
#include "disk/SystemDataMeasure.h"
#include "fs/PathPolicy.h"
#include "platform/ProcessRunner.h"
#include "platform/SwapFiles.h"
#include "platform/Volume.h"
#include "support/FixturePaths.h"
#include "support/ProcessHelpers.h"
#include "support/ScopedMount.h"
#include "support/TempTree.h"

namespace bm {
namespace {

using Kind = SystemDataPart::Kind;
using namespace SystemData;

// A path that can't be read gives 0, so a missing place compares unequal to the tree's device
// instead of failing the test. stat follows links, so a link answers for its target.
uint64_t deviceOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_dev : 0;
}

TEST(SystemDataLocations, TableOfThisSystemBelowTheRoot) {
  // Order counts, as the checks below pick rows by index. Where one place lies inside another, the
  // outer row excludes the inner one, /usr/local from /usr and apt's archives from /var/cache, so
  // that its bytes go to one kind.
  const std::vector<LocationSpec> expected = {
      {Kind::operatingSystem, "/r/usr", {"/r/usr/local"}},
      {Kind::operatingSystem, "/r/etc", {}},
      {Kind::operatingSystem, "/r/bin", {}},
      {Kind::operatingSystem, "/r/sbin", {}},
      {Kind::operatingSystem, "/r/lib", {}},
      {Kind::operatingSystem, "/r/lib32", {}},
      {Kind::operatingSystem, "/r/lib64", {}},
      {Kind::operatingSystem, "/r/libx32", {}},
      {Kind::startup, "/r/boot", {}},
      {Kind::developerTools, "/r/usr/local", {}},
      {Kind::developerTools, "/r/opt", {}},
      {Kind::updates, "/r/var/cache/apt/archives", {}},
      {Kind::systemCaches, "/r/var/cache", {"/r/var/cache/apt/archives"}},
      {Kind::systemCaches, "/r/var/log", {}},
      {Kind::systemCaches, "/r/var/tmp", {}},
      {Kind::systemCaches, "/r/tmp", {}},
      {Kind::sharedLibrary, "/r/var/lib/flatpak", {}},
      {Kind::sharedLibrary, "/r/var/lib/snapd", {}},
  };
  EXPECT_EQ(locationTable("/r"), expected);
  EXPECT_EQ(locationTable("/")[0].path, "/usr");
  EXPECT_EQ(locationTable("/")[12].excludes, std::vector<std::string>{"/var/cache/apt/archives"});

  // Each swap file once, after /boot; one inside another row is left out of
  // that row.
  const std::vector<LocationSpec> swapped = locationTable("/r", {"/swapfile", "/var/tmp/swap", "/swapfile", "rel"});
  // Four names make two rows: the second /swapfile is a repeat and "rel" is not an absolute path.
  // Asserted, because the indexes and the erase below need both rows.
  ASSERT_EQ(swapped.size(), expected.size() + 2);
  EXPECT_EQ(swapped[9], (LocationSpec{Kind::virtualMemory, "/r/swapfile", {}}));
  EXPECT_EQ(swapped[10], (LocationSpec{Kind::virtualMemory, "/r/var/tmp/swap", {}}));
  std::vector<LocationSpec> others = swapped;
  // Without the two swap rows the table has to be the old one, but for index 14, /var/tmp, which
  // now leaves out the swap file inside it.
  others.erase(others.begin() + 9, others.begin() + 11);
  std::vector<LocationSpec> withSwap = expected;
  withSwap[14].excludes = {"/r/var/tmp/swap"};
  EXPECT_EQ(others, withSwap);
}

// The apps' own files outside the home folder are Apps, each package or
// snap once, and leave the place that holds them; those in the home folder
// are the home scan's, those on another file system no part of the volume.
TEST(SystemDataLocations, AppsOutsideTheHomeFolderByThePlaceThatHoldsThem) {
  const std::vector<LocationSpec> rows = locationTable("/r");
  // The package name is what makes two entries one app; it stays empty for an entry that belongs
  // to no package or snap.
  const auto app = [](AppKind kind, std::string path, uint64_t bytes, std::optional<std::string> package = {}) {
    InstalledApp made;
    made.kind = kind;
    made.filesPath = std::move(path);
    made.appSize = bytes;
    made.packageName = std::move(package);
    return made;
  };
  const OnDataVolume rootOnly = [](const std::string& path) { return path.rfind("/r/", 0) == 0; };
  // expected gives the bytes of the apps, then how much of them each kind of place holds. In the
  // office case 80 counts once for two entries of one package, the snap of the same name adds 9
  // and the size of 0 adds nothing, which makes 89. The app in /srv counts its 12 although no row
  // holds it.
  const struct {
    const char* name;
    std::vector<InstalledApp> apps;
    AppsOutsideHome expected;
  } cases[] = {
      {"an AppImage and a Flatpak in the home folder",
       {app(AppKind::appImage, "/r/home/ada/Applications/Notes.AppImage", 90),
        app(AppKind::flatpakUser, "/r/home/ada/.local/share/flatpak/app/org.a.B/x86_64/stable/c1", 40)},
       {}},
      {"a package under /usr",
       {app(AppKind::package, "/r/usr/bin/viewer", 30, "viewer")},
       {30, {{Kind::operatingSystem, 30}}}},
      {"a package in /usr/local is added software, not the system",
       {app(AppKind::package, "/r/usr/local/bin/tool", 7, "tool")},
       {7, {{Kind::developerTools, 7}}}},
      {"a vendor's package in /opt",
       {app(AppKind::package, "/r/opt/google/chrome/chrome", 300, "google-chrome")},
       {300, {{Kind::developerTools, 300}}}},
      {"a system Flatpak and a snap",
       {app(AppKind::flatpakSystem, "/r/var/lib/flatpak/app/org.c.D/x86_64/stable/c2", 50),
        app(AppKind::snap, "/r/var/lib/snapd/snaps/spotify_77.snap", 60, "spotify")},
       {110, {{Kind::sharedLibrary, 110}}}},
      {"one package's two menu entries, a snap of the same name and a size nobody knows",
       {app(AppKind::package, "/r/usr/bin/office", 80, "office"),
        app(AppKind::package, "/r/usr/bin/office", 80, "office"),
        app(AppKind::snap, "/r/var/lib/snapd/snaps/office_1.snap", 9, "office"),
        app(AppKind::package, "/r/usr/share/applications/stray.desktop", 0)},
       {89, {{Kind::operatingSystem, 80}, {Kind::sharedLibrary, 9}}}},
      {"an app in no place the breakdown names", {app(AppKind::package, "/r/srv/app/run", 12, "srv-app")}, {12, {}}},
      {"an app on another file system", {app(AppKind::package, "/elsewhere/usr/bin/x", 12, "x")}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(appsOutsideHome(c.apps, "/r/home/ada", rows, rootOnly), c.expected) << c.name;
}

// /proc/swaps lists swap partitions and swap files; only the files are on a
// volume, their names escaped as the kernel writes them.
TEST(SystemDataLocations, SwapFilesFromProcSwaps) {
  // Mixes tabs, runs of spaces and single spaces, and ends without a newline. \040 is the octal
  // escape for a space, which has to be undone before the path can be opened.
  const std::string swaps =
      "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n"
      "/swapfile                               file\t\t2097148\t\t0\t\t-2\n"
      "/dev/dm-1                               partition\t1003516\t\t0\t\t-3\n"
      "/var/lib/swap\\040space/swap.img          file\t\t1048572\t\t512\t\t-4\n"
      "/zram0 partition 4000 0 100\n"
      "/swap/last file 1 0 -5";
  // The type column decides, not the path: /zram0 lies outside /dev and is still left out as a
  // partition.
  EXPECT_EQ(swapFilesListed(swaps),
            (std::vector<std::string>{"/swapfile", "/var/lib/swap space/swap.img", "/swap/last"}));
  EXPECT_TRUE(swapFilesListed("").empty());
  EXPECT_TRUE(swapFilesListed("Filename\tType\tSize\tUsed\tPriority\n").empty());
}

// The name the system itself is shown by: NAME, else PRETTY_NAME, unquoted.
TEST(SystemDataLocations, SystemNameFromOsRelease) {
  // NAME wins even where PRETTY_NAME comes first. NAME_EXTRA must not pass for NAME, and the
  // fourth text has leading spaces, escaped quotes inside the value and a carriage return at the
  // end, none of which may reach the name as written.
  const struct {
    const char* text;
    const char* name;
  } cases[] = {
      {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nID=debian\n", "Debian GNU/Linux"},
      {"NAME=Fedora\nPRETTY_NAME='Fedora Linux 40'", "Fedora"},
      {"# comment\nPRETTY_NAME=\"Ubuntu 24.04 LTS\"\n", "Ubuntu 24.04 LTS"},
      {"  NAME=\"Say \\\"hi\\\"\"\r\n", "Say \"hi\""},
      {"NAME_EXTRA=x\nID=arch\n", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(systemName(c.text), c.name) << c.text;

  test::TempTree tree;
  // The files are added one at a time to show the order of choice: neither gives an empty text,
  // /usr/lib alone is used, and /etc takes over as soon as it exists.
  EXPECT_EQ(readOSRelease(tree.root()), "");
  tree.file("usr/lib/os-release", "NAME=Arch\n");
  EXPECT_EQ(readOSRelease(tree.root()), "NAME=Arch\n");
  tree.file("etc/os-release", "NAME=Here\n");
  EXPECT_EQ(readOSRelease(tree.root()), "NAME=Here\n");
}

TEST(SystemDataLocations, OtherAccountsAreOtherLoginHomesBesideOurs) {
  test::TempTree tree;
  for (const char* name : {"ada", "bob", "cy", "stray", "daemon", "lost+found", ".hidden"}) tree.dir(name);
  tree.symlink(tree.path("bob"), "link");
  tree.file("file");
  // Beside ada only bob and cy pass. The link, the plain file and the missing folder are no homes,
  // 2 and 65534 are not taken for login accounts, and lost+found and the hidden folder drop out by
  // name despite ordinary numbers.
  const std::vector<AccountHome> accounts = {
      {tree.path("ada"), 1000},     {tree.path("bob"), 1001},  {tree.path("cy") + "/", 1002},
      {tree.path("link"), 1003},    {tree.path("daemon"), 2},  {tree.path("lost+found"), 1004},
      {tree.path(".hidden"), 1005}, {tree.path("file"), 1006}, {tree.path("gone"), 1007},
      {tree.path("stray"), 65534},
  };
  EXPECT_EQ(countOtherAccounts(tree.root(), tree.path("ada"), accounts), 2);
  EXPECT_EQ(countOtherAccounts(tree.root() + "/", tree.path("ada") + "/", accounts), 2);
  EXPECT_EQ(countOtherAccounts(tree.root(), tree.path("someone-else"), accounts), 3);
  EXPECT_EQ(countOtherAccounts(tree.path("missing"), tree.path("ada"), accounts), 0);
  EXPECT_EQ(countOtherAccounts(tree.root(), tree.path("ada"), {}), 0);
  EXPECT_FALSE(passwordDatabaseHomes().empty());
}

TEST(SystemDataLocations, ReadableMeansAListableFolderOrAFileNeverALink) {
  test::TempTree tree;
  tree.dir("folder");
  tree.file("file");
  tree.symlink(tree.path("folder"), "link");
  // Opening a FIFO for reading blocks until a writer comes, so it has to be turned down without
  // such an open; otherwise this test would hang rather than fail.
  ASSERT_EQ(::mkfifo(tree.path("fifo").c_str(), 0600), 0);
  EXPECT_TRUE(isReadable(tree.path("folder")));
  EXPECT_TRUE(isReadable(tree.path("file")));
  EXPECT_FALSE(isReadable(tree.path("link")));
  EXPECT_FALSE(isReadable(tree.path("fifo")));
  EXPECT_FALSE(isReadable(tree.path("missing")));
  // Root may list a folder of mode 0000, so the check means something only where modes are
  // enforced and the callback runs without privileges.
  if (test::permissionsAreEnforced()) {
    tree.dir("closed", 0000);
    const std::string closed = tree.path("closed");
    EXPECT_TRUE(test::runUnprivileged([&] { return !isReadable(closed); }));
  }
}

TEST(SystemDataLocations, VolumeDeviceIsTheMountSourceBelowDev) {
  EXPECT_EQ(volumeDevice("/proc"), std::nullopt);  // mounted from "proc", no device
  EXPECT_EQ(volumeDevice("/no/such/path"), std::nullopt);
  for (const MountEntry& entry : currentMounts())
    if (entry.mountPoint == "/" && entry.source.rfind("/dev/", 0) == 0) {
      // The five characters cut off are "/dev/", so /dev/sda2 gives sda2. Where the root is
      // mounted from something else, as in many containers, the loop checks nothing.
      EXPECT_EQ(volumeDevice("/"), entry.source.substr(5));
    }
}

// The source is gone once this returns, but the token shares its state, and a stop once requested
// stays requested.
std::stop_token stoppedToken() {
  std::stop_source source;
  source.request_stop();
  return source.get_token();
}

TEST(SystemDataLocations, StopComesFromTheCallerOrTheMonotonicDeadline) {
  const auto later = std::chrono::steady_clock::now() + std::chrono::hours(1);
  const auto earlier = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  std::stop_source running;
  // An empty token, which can never be stopped, has to be accepted too. Each DeadlineStop lives to
  // the end of its expression, so its token is read while it exists.
  EXPECT_FALSE(DeadlineStop({}, later).token().stop_requested());
  EXPECT_FALSE(DeadlineStop(running.get_token(), later).token().stop_requested());
  EXPECT_TRUE(DeadlineStop(stoppedToken(), later).token().stop_requested());
  EXPECT_TRUE(DeadlineStop(running.get_token(), earlier).token().stop_requested());
}

// Five rows cover two places of one kind, a place of another, a missing one and a link to a
// folder. The sizes of 64, 32 and 16 KiB differ, so a sum shows which rows went into it.
class MeasureLocationTest : public ::testing::Test {
 protected:
  MeasureLocationTest() {
    tree.sizedFile("caches/a", 64 * 1024);
    tree.sizedFile("logs/b", 32 * 1024);
    tree.sizedFile("flatpak/app/c", 16 * 1024);
    tree.dir("snapd");
    tree.symlink(tree.path("snapd"), "linked-snapd");
    device = deviceOf(tree.root());
    rows = {{Kind::systemCaches, tree.path("caches"), {}},
            {Kind::systemCaches, tree.path("logs"), {}},
            {Kind::sharedLibrary, tree.path("flatpak"), {}},
            {Kind::updates, tree.path("missing"), {}},
            {Kind::sharedLibrary, tree.path("linked-snapd"), {}}};
  }
  std::shared_ptr<const PathPolicy> paths = test::pathsOf("/home/nobody");
  // Adds every row to the same results in turn, on top of what is already there; a test that wants
  // a second, separate run passes measureLocation a LocationResults of its own.
  void measureAll(const std::stop_token& stop, const OnDataVolume& onDataVolume) {
    for (size_t i = 0; i < rows.size(); ++i) measureLocation(*paths, i, rows, stop, results, onDataVolume);
  }
  // Every row lies on the data volume, as the tree does.
  const OnDataVolume everywhere = [this](const std::string& path) { return deviceOf(path) == device; };
  test::TempTree tree;
  uint64_t device = 0;
  std::vector<LocationSpec> rows;
  LocationResults results;
};

TEST_F(MeasureLocationTest, RowsOfOneKindAddUpAndLinksAndMissingRowsCountNothing) {
  measureAll({}, everywhere);
  EXPECT_TRUE(results.complete);
  // The missing updates row leaves no entry at all, not one of 0, and does not make the run
  // incomplete.
  ASSERT_EQ(results.locations.size(), 2u);
  EXPECT_GE(results.locations[Kind::systemCaches], 96u * 1024);
  EXPECT_GE(results.locations[Kind::sharedLibrary], 16u * 1024);
  EXPECT_LT(results.locations[Kind::sharedLibrary], 32u * 1024);  // the linked folder is never walked
}

TEST_F(MeasureLocationTest, RowsOffTheDataVolumeCountNothing) {
  measureAll({}, [](const std::string&) { return false; });
  EXPECT_TRUE(results.locations.empty());
  EXPECT_TRUE(results.complete);

  // The logs alone lie on another file system.
  LocationResults some;
  for (size_t i = 0; i < rows.size(); ++i)
    measureLocation(*paths, i, rows, {}, some, [&](const std::string& path) { return path != tree.path("logs"); });
  EXPECT_GE(some.locations[Kind::systemCaches], 64u * 1024);
  EXPECT_LT(some.locations[Kind::systemCaches], 96u * 1024);
  EXPECT_GE(some.locations[Kind::sharedLibrary], 16u * 1024);
}

TEST_F(MeasureLocationTest, AStopBeforeOrDuringAWalkKeepsTheOtherRowsAndMarksItIncomplete) {
  measureAll(stoppedToken(), everywhere);
  EXPECT_FALSE(results.complete);
  EXPECT_TRUE(results.locations.empty());

  LocationResults during;
  // Both rows are of one kind. The logs finish with their 32 KiB, then the caches are stopped, and
  // the sum has to stay at 32 or a little above: a stopped row must not take away what a finished
  // one added.
  measureLocation(*paths, 1, rows, {}, during, everywhere);
  measureLocation(*paths, 0, rows, stoppedToken(), during, everywhere);
  EXPECT_FALSE(during.complete);
  ASSERT_EQ(during.locations.size(), 1u);
  EXPECT_GE(during.locations[Kind::systemCaches], 32u * 1024);
  EXPECT_LT(during.locations[Kind::systemCaches], 64u * 1024);
}

// A small system below root, with two accounts in it. The environment's functions answer from the
// tree instead of from the machine, so a test adds files, replaces a function where it needs to
// and calls measure.
class MeasureTest : public ::testing::Test {
 protected:
  MeasureTest() {
    // The caches' 40 and the log's 8 make 48; were apt's 24 counted with them, it would be 72, the
    // bound the tests use.
    tree.sizedFile("root/var/cache/fontconfig/a", 40 * 1024);
    tree.sizedFile("root/var/cache/apt/archives/b.deb", 24 * 1024);
    tree.sizedFile("root/var/log/syslog", 8 * 1024);
    tree.sizedFile("root/usr/local/bin/tool", 4 * 1024);
    tree.dir("root/home/ada");
    tree.dir("root/home/bob");
    environment.root = tree.path("root");
    environment.paths = test::pathsOf(tree.path("root/home/ada"));
    // The whole tree is one file system.
    environment.fileSystemOf = [this](const std::string& path) -> std::optional<uint64_t> {
      return deviceOf(path) == deviceOf(tree.root()) ? std::optional<uint64_t>(1) : std::nullopt;
    };
    environment.accounts = [this] {
      return std::vector<AccountHome>{{tree.path("root/home/ada"), 1000}, {tree.path("root/home/bob"), 1001}};
    };
    environment.now = [] { return Date{1700000000}; };
    environment.workers = 2;
  }
  test::TempTree tree;
  MeasureEnvironment environment;
};

TEST_F(MeasureTest, MeasuresEveryRowAndCountsAccounts) {
  SystemDataMeasurement measurement = measure({}, environment);
  EXPECT_TRUE(measurement.complete);
  EXPECT_GE(measurement.locations[Kind::systemCaches], 48u * 1024);
  EXPECT_LT(measurement.locations[Kind::systemCaches], 72u * 1024);  // apt's archives are not caches
  EXPECT_GE(measurement.locations[Kind::updates], 24u * 1024);
  EXPECT_GE(measurement.locations[Kind::developerTools], 4u * 1024);
  // Asked with contains(), since operator[] would itself add the kind with 0.
  EXPECT_FALSE(measurement.locations.contains(Kind::sharedLibrary));
  EXPECT_EQ(measurement.otherAccounts, 1);
  EXPECT_EQ(measurement.measuredAt, Date{1700000000});
  uint64_t locations = 0;
  for (const auto& [kind, bytes] : measurement.locations) locations += bytes;
  EXPECT_EQ(outsideHomeSum(measurement), locations);
}

// The system itself (/usr but /usr/local, /etc, /bin where it is a folder,
// never through a link into /usr), /boot and the swap files of the data
// volume are measured, each byte once. A swap file Linux uses in the home
// folder is virtual memory too, though the home's rules keep it out of every
// walk, and the measurement says it lies there. The distribution names the
// system.
TEST_F(MeasureTest, MeasuresTheSystemItselfSwapAndStartup) {
  constexpr uint64_t KiB = 1024;
  tree.sizedFile("root/usr/bin/bash", 64 * KiB);
  tree.sizedFile("root/usr/lib/libc.so", 128 * KiB);
  tree.sizedFile("root/etc/fstab", 4 * KiB);
  tree.symlink(tree.path("root/usr/bin"), "root/bin");
  tree.sizedFile("root/sbin/init", 16 * KiB);
  tree.sizedFile("root/boot/vmlinuz", 256 * KiB);
  tree.sizedFile("root/swapfile", 512 * KiB);
  tree.sizedFile("root/var/tmp/swap.img", 32 * KiB);
  tree.sizedFile("root/home/ada/swapfile", 1024 * KiB);
  environment.swaps = [] {
    return std::string(
        "Filename Type Size Used Priority\n/swapfile file 512 0 -2\n/var/tmp/swap.img file 32 0 -3\n"
        "/home/ada/swapfile file 1024 0 -4\n/dev/sda3 partition 4096 0 -5\n");
  };
  environment.osRelease = [] { return std::string("NAME=\"Debian GNU/Linux\"\n"); };
  HomePaths home = HomePaths::forFixture(tree.path("root/home/ada"));
  home.swapFiles = {tree.path("root/home/ada/swapfile")};
  environment.paths = std::make_shared<const PathPolicy>(home);
  const SystemDataMeasurement measurement = measure({}, environment);
  EXPECT_TRUE(measurement.complete);
  EXPECT_EQ(measurement.systemName, "Debian GNU/Linux");
  // ASSERT_NE returns from this lambda alone: it keeps the missing entry from being read, and the
  // test goes on to the next kind.
  auto within = [&](Kind kind, uint64_t low, uint64_t high) {
    const auto found = measurement.locations.find(kind);
    ASSERT_NE(found, measurement.locations.end()) << rawValue(kind);
    EXPECT_GE(found->second, low) << rawValue(kind);
    EXPECT_LT(found->second, high) << rawValue(kind);
  };
  // bash, libc, fstab and init make 212 KiB. A second 64 for bash through the /bin link would
  // reach the upper bound and fail.
  within(Kind::operatingSystem, (64 + 128 + 4 + 16) * KiB, (64 + 128 + 4 + 16 + 64) * KiB);
  within(Kind::startup, 256 * KiB, 320 * KiB);
  within(Kind::virtualMemory, (512 + 32 + 1024) * KiB, (512 + 32 + 1024 + 64) * KiB);
  EXPECT_GE(measurement.systemInHomeBytes, 1024 * KiB);
  EXPECT_LT(measurement.systemInHomeBytes, (1024 + 64) * KiB);
  uint64_t locations = 0;
  for (const auto& [kind, bytes] : measurement.locations) locations += bytes;
  EXPECT_EQ(outsideHomeSum(measurement), locations - measurement.systemInHomeBytes);
  within(Kind::developerTools, 4 * KiB, 64 * KiB);  // /usr/local is not the system's
  // The swap file in /var/tmp counts as swap only.
  within(Kind::systemCaches, 48 * KiB, 72 * KiB);

  // Without os-release or swap: the system is measured, unnamed, and no swap.
  environment.swaps = nullptr;
  environment.osRelease = nullptr;
  const SystemDataMeasurement plain = measure({}, environment);
  EXPECT_EQ(plain.systemName, "");
  EXPECT_FALSE(plain.locations.contains(Kind::virtualMemory));
  EXPECT_EQ(plain.systemInHomeBytes, 0u);
  EXPECT_EQ(plain.locations.at(Kind::operatingSystem), measurement.locations.at(Kind::operatingSystem));
}

// A btrfs whose home folder is a subvolume of its own (@home beside @, as
// Fedora, openSUSE and Ubuntu lay it out out of the box): the system's places
// lie on the home folder's file system and count. /boot on a partition of its
// own, a tmpfs on /tmp and another disk on /opt do not. Device numbers no
// mount of this machine has keep the tree's own out of the answer.
TEST_F(MeasureTest, OnABtrfsWithTheHomeInASubvolumeTheSystemsPlacesCount) {
  constexpr uint64_t KiB = 1024;
  tree.sizedFile("root/usr/bin/bash", 64 * KiB);
  tree.sizedFile("root/etc/fstab", 4 * KiB);
  tree.sizedFile("root/boot/vmlinuz", 256 * KiB);
  tree.sizedFile("root/tmp/big", 128 * KiB);
  tree.sizedFile("root/opt/tool", 32 * KiB);
  const std::string r = tree.path("root");
  // The first two mounts share a device number and source and differ in their subvolume, /@ and
  // /@home; the other three have numbers of their own, and so are other file systems than the
  // home's.
  const std::vector<MountEntry> mounts = parseMountInfo(
      "1 0 4000:1 /@ " + r + " rw - btrfs /dev/vda3 rw,subvol=/@\n" + "2 1 4000:1 /@home " + r +
      "/home rw - btrfs /dev/vda3 rw,subvol=/@home\n" + "3 1 4000:2 / " + r + "/boot rw - ext4 /dev/vda2 rw\n" +
      "4 1 4000:3 / " + r + "/tmp rw - tmpfs tmpfs rw\n" + "5 1 4000:4 /opt " + r + "/opt rw - ext4 /dev/vdb1 rw\n");
  // Holds the mount list by reference, so the list has to live as long as this function is in use.
  environment.fileSystemOf = [&mounts](const std::string& path) { return fileSystemOf(mounts, path); };
  const SystemDataMeasurement measurement = measure({}, environment);
  EXPECT_TRUE(measurement.complete);
  EXPECT_GE(measurement.locations.at(Kind::operatingSystem), 68 * KiB);
  EXPECT_GE(measurement.locations.at(Kind::updates), 24 * KiB);
  EXPECT_FALSE(measurement.locations.contains(Kind::startup));
  // /usr/local alone, not /opt.
  EXPECT_GE(measurement.locations.at(Kind::developerTools), 4 * KiB);
  EXPECT_LT(measurement.locations.at(Kind::developerTools), 32 * KiB);
  // /var/cache and /var/log, not /tmp.
  EXPECT_GE(measurement.locations.at(Kind::systemCaches), 48 * KiB);
  EXPECT_LT(measurement.locations.at(Kind::systemCaches), 72 * KiB);

  // No answer for the home folder: every row counts, as before it could be
  // told.
  environment.fileSystemOf = [](const std::string&) { return std::optional<uint64_t>(); };
  EXPECT_GE(measure({}, environment).locations.at(Kind::startup), 256 * KiB);
}

bool run(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// The live measure on a real btrfs in a loop image, laid out as Fedora does
// (@ on the root, @home on /home), with a tmpfs on /tmp, in a mount namespace
// of the test's own. Needs root, loop devices, mkfs.btrfs and btrfs; skipped
// elsewhere.
TEST(SystemDataOnBtrfs, TheLiveMeasureCountsTheSystemBesideAHomeSubvolume) {
  if (::geteuid() != 0) GTEST_SKIP() << "loop images need root";
  test::TempTree tree;
  const std::string image = tree.path("fs.img");
  if (!run("truncate -s 256M " + image) || !run("mkfs.btrfs -q -f " + image))
    GTEST_SKIP() << "cannot make a btrfs image here";
  const std::string top = tree.dir("top");
  const std::string root = tree.dir("root");
  // The first callback sets up the mounts and the second checks. A negative result means the setup
  // was not possible and skips the test; 1 means the checks held.
  const int passed = test::runInMountNamespace(
      [&] {
        if (!run("mount -o loop " + image + " " + top) || !run("btrfs subvolume create " + top + "/@") ||
            !run("btrfs subvolume create " + top + "/@home"))
          return false;
        // Which loop device was taken is not known beforehand, so its name is read back from the
        // mount table; the two subvolumes are then mounted from that same device.
        const std::optional<MountEntry> loop = mountEntryFor(currentMounts(), top);
        // Each step needs the one before: /home and /tmp can be made only once @ is mounted on the
        // root, and mounted on only once they exist.
        return loop && run("mount -o subvol=@ " + loop->source + " " + root) &&
               ::mkdir((root + "/home").c_str(), 0755) == 0 &&
               run("mount -o subvol=@home " + loop->source + " " + root + "/home") &&
               ::mkdir((root + "/tmp").c_str(), 0755) == 0 && run("mount -t tmpfs -o size=4m none " + root + "/tmp");
      },
      [&] {
        constexpr uint64_t KiB = 1024;
        // Written after the mounts, so the files land in the btrfs and the tmpfs and not in the
        // plain folder beneath them.
        tree.sizedFile("root/usr/bin/bash", 64 * KiB);
        tree.sizedFile("root/etc/fstab", 4 * KiB);
        tree.sizedFile("root/boot/vmlinuz", 128 * KiB);
        tree.sizedFile("root/var/log/syslog", 16 * KiB);
        tree.sizedFile("root/tmp/big", 1024 * KiB);
        tree.sizedFile("root/home/ada/notes", 4 * KiB);
        bool ok = true;
        // A failed gtest expectation in a child process would not reach this test, so failures are
        // printed and folded into one result. Later checks still run after one has failed.
        auto check = [&](bool holds, const char* what) {
          if (!holds) std::fprintf(stderr, "%s\n", what);
          ok = ok && holds;
        };
        // Makes sure of the premise: the two have different device numbers, so comparing those
        // alone would shut the system's places out.
        check(deviceOf(root + "/usr") != deviceOf(root + "/home/ada"), "the home is a subvolume of its own");
        MeasureEnvironment environment = MeasureEnvironment::live(test::pathsOf(root + "/home/ada"));
        // The live way of telling file systems stays, as that is under test; accounts, swap and
        // os-release are switched off because they would speak of the host machine.
        environment.root = root;
        environment.accounts = nullptr;
        environment.swaps = nullptr;
        environment.osRelease = nullptr;
        const SystemDataMeasurement measurement = measure({}, environment);
        auto bytes = [&](Kind kind) {
          const auto found = measurement.locations.find(kind);
          return found == measurement.locations.end() ? 0 : found->second;
        };
        check(bytes(Kind::operatingSystem) >= 68 * KiB, "/usr and /etc count");
        check(bytes(Kind::startup) >= 128 * KiB, "/boot counts");
        check(bytes(Kind::systemCaches) >= 16 * KiB, "/var/log counts");
        check(bytes(Kind::systemCaches) < 512 * KiB, "the tmpfs on /tmp does not");
        return ok;
      });
  if (passed < 0) GTEST_SKIP() << "cannot mount a loop btrfs here";
  EXPECT_EQ(passed, 1) << "see the checks the child printed";
}

TEST_F(MeasureTest, LeavesOutWhatTheAppsPolicyProtects) {
  tree.sizedFile("root/var/cache/Pictures/holiday.png", 256 * 1024);
  // Measured once before the policy changes, so that the later drop of 256 KiB can come from the
  // policy alone.
  const uint64_t counted = measure({}, environment).locations[Kind::systemCaches];
  EXPECT_GE(counted, (48u + 256) * 1024);
  // The user named that folder their Pictures: the policy the app moves by
  // protects it, and the measure walks by that same policy.
  environment.paths =
      std::make_shared<const PathPolicy>(environment.paths->paths(), std::vector{tree.path("root/var/cache/Pictures")});
  const uint64_t left = measure({}, environment).locations[Kind::systemCaches];
  EXPECT_GE(left, 48u * 1024);
  EXPECT_LT(left, 72u * 1024);
}

TEST_F(MeasureTest, TheDeadlineOrACancelStopsEveryWalkAndTheRunStillEnds) {
  // The deadline has passed before a walk can begin. Counting accounts is no walk and still
  // answers 1.
  environment.limit = std::chrono::seconds(0);
  SystemDataMeasurement measurement = measure({}, environment);
  EXPECT_FALSE(measurement.complete);
  EXPECT_TRUE(measurement.locations.empty());
  EXPECT_EQ(measurement.otherAccounts, 1);

  // With 45 seconds to spare, what stops this run is the caller's token.
  environment.limit = std::chrono::seconds(45);
  measurement = measure(stoppedToken(), environment);
  EXPECT_FALSE(measurement.complete);
}

}  // namespace
}  // namespace bm
