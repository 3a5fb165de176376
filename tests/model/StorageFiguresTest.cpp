// Every byte of the home folder's volume counted once across Home, Apps and
// System: the storage bar (Today's ring) and the System Data sheet over one
// fixture disk whose apps lie in the home folder and in the system's places,
// and whose swap file may lie in the home folder.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "apps/AppScanner.h"
#include "disk/SystemDataBreakdown.h"
#include "disk/SystemDataMeasure.h"
#include "model/StorageBar.h"
#include "support/AppHome.h"
#include "support/FixturePaths.h"
#include "support/LinuxAppHome.h"

namespace bm {
namespace {

using Kind = SystemDataPart::Kind;
constexpr uint64_t KiB = 1024;

// The blocks the files below `root` take, each file once however many links
// it has, links never followed: what the file system holds for them.
uint64_t blocksBelow(const std::string& root, const std::vector<std::string>& leftOut = {}) {
  namespace fs = std::filesystem;
  std::set<std::pair<dev_t, ino_t>> seen;
  uint64_t total = 0;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    const std::string path = it->path().string();
    bool skipped = false;
    for (const std::string& folder : leftOut) skipped = skipped || path == folder || path.rfind(folder + "/", 0) == 0;
    if (skipped) {
      if (it->is_directory(error)) it.disable_recursion_pending();
      continue;
    }
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (seen.insert({st.st_dev, st.st_ino}).second) total += static_cast<uint64_t>(st.st_blocks) * 512;
  }
  return total;
}

// The blocks one file takes.
uint64_t blocksOf(const std::string& file) {
  struct stat st;
  return ::lstat(file.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_blocks) * 512 : 0;
}

// One fixture disk: a home folder and the system below one root.
struct Disk {
  test::AppHome home;
  test::LinuxAppHome apps{home};
  std::string system = apps.systemRoot();
  // The home folder the app measures: the fixture's, or one a case lays
  // below the system as /home/ada, where /proc/swaps can name a file in it.
  std::string homeFolder = home.home();
  std::string procSwaps;                // the text of /proc/swaps
  std::vector<std::string> swapsInUse;  // its files, as the home's rules know them
  std::string at(const std::string& relative) const { return system + relative; }
};

struct Expected {
  uint64_t apps = 0;  // the apps' files outside the home folder on its volume
  // Each named place: its files less the apps' files that lie there.
  std::vector<std::pair<Kind, uint64_t>> parts;
  // The swap files Linux uses in the home folder: virtual memory, not Home.
  uint64_t systemInHome = 0;
};

struct Case {
  const char* name;
  // Lays the case's apps on the disk and says what the figures must be.
  std::function<Expected(Disk&)> lay;
  // The system lies on another file system than the home folder.
  bool systemElsewhere = false;
};

// The system's own files every case has: programs, settings, a Flatpak
// runtime, caches and the package database.
void laySystem(Disk& disk) {
  test::TempTree& tree = disk.home.tree();
  tree.sizedFile("system/usr/lib/libc.so", 96 * KiB);
  tree.sizedFile("system/etc/fstab", 4 * KiB);
  tree.sizedFile("system/var/lib/flatpak/runtime/org.freedesktop.Platform/x86_64/23.08/active/files/lib.so", 80 * KiB);
  tree.sizedFile("system/var/cache/fontconfig/cache", 12 * KiB);
  tree.sizedFile("system/var/lib/dpkg/available", 8 * KiB);
}

// A package whose program the package database lists, of `kib` KiB.
std::string addPackage(Disk& disk, const std::string& package, const std::string& entry, size_t kib) {
  disk.apps.addPackage({entry, package, package, package, "1.0-1", kib});
  disk.home.tree().sizedFile("system/usr/bin/" + package, kib * KiB);
  return disk.at("/usr/bin/" + package);
}

const std::vector<Case> kCases = {
    {"TheFourKindsOfApps",
     [](Disk& disk) {
       // In the home folder: the home scan counts them, Apps does not.
       disk.apps.addAppImage({"Notes-1.0.AppImage", 40 * KiB});
       disk.apps.addFlatpak({"org.example.Diary", "Diary", "1.0", {}, {}, 24 * KiB});
       // In the system's places: Apps counts them, the places leave them out.
       addPackage(disk, "viewer", "org.example.Viewer.desktop", 32);
       const std::string paint = disk.apps.addFlatpak({"org.example.Paint", "Paint", "2.0", {}, {}, 48 * KiB, true});
       const uint64_t deploy = blocksBelow(paint);
       return Expected{32 * KiB + deploy,
                       {{Kind::operatingSystem, blocksBelow(disk.at("/usr")) + blocksBelow(disk.at("/etc")) - 32 * KiB},
                        {Kind::sharedLibrary, blocksBelow(disk.at("/var/lib/flatpak")) - deploy}}};
     }},
    {"AVendorsPackageInOpt",
     [](Disk& disk) {
       test::TempTree& tree = disk.home.tree();
       disk.apps.addPackageFiles("vendortool", {"/opt/vendor/bin/vendortool"}, 16);
       tree.sizedFile("system/opt/vendor/bin/vendortool", 16 * KiB);
       tree.sizedFile("system/opt/unpacked/bin/toolchain", 20 * KiB);  // unpacked by hand
       tree.symlink("/opt/vendor/bin/vendortool", "system/usr/bin/vendortool");
       tree.file("system/usr/share/applications/com.vendor.Tool.desktop",
                 test::LinuxAppHome::entryText("Vendor Tool", "vendortool"));
       return Expected{16 * KiB,
                       {{Kind::operatingSystem, blocksBelow(disk.at("/usr")) + blocksBelow(disk.at("/etc"))},
                        {Kind::developerTools, 20 * KiB}}};
     }},
    {"ASnapAndAPackageWithTwoEntries",
     [](Disk& disk) {
       disk.apps.addSnap({"spotify", "Spotify", "77", "1.2", 64 * KiB});
       // An office suite: one package, one program, two menu entries.
       addPackage(disk, "office", "org.example.Writer.desktop", 40);
       disk.apps.addPackage({"org.example.Calc.desktop", "Calc", "office", "office", "1.0-1", 40});
       return Expected{64 * KiB + 40 * KiB,
                       {{Kind::operatingSystem, blocksBelow(disk.at("/usr")) + blocksBelow(disk.at("/etc")) - 40 * KiB},
                        {Kind::sharedLibrary, blocksBelow(disk.at("/var/lib/flatpak")) +
                                                  blocksBelow(disk.at("/var/lib/snapd")) - 64 * KiB}}};
     }},
    {"ASwapFileInTheHome",
     [](Disk& disk) {
       // A swap file Linux uses, in the home folder beside the user's files.
       disk.homeFolder = disk.home.tree().dir("system/home/ada");
       const std::string swap = disk.home.tree().sizedFile("system/home/ada/swapfile", 256 * KiB);
       disk.home.tree().sizedFile("system/home/ada/Documents/notes.txt", 8 * KiB);
       disk.procSwaps =
           "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n"
           "/home/ada/swapfile                      file\t\t256\t\t0\t\t-2\n";
       disk.swapsInUse = {swap};
       const uint64_t swapBytes = blocksOf(swap);
       EXPECT_GT(swapBytes, 0u);
       return Expected{0,
                       {{Kind::virtualMemory, swapBytes},
                        {Kind::operatingSystem, blocksBelow(disk.at("/usr")) + blocksBelow(disk.at("/etc"))}},
                       swapBytes};
     }},
    {"TheSystemOnAnotherFileSystem",
     [](Disk& disk) {
       disk.apps.addAppImage({"Notes-1.0.AppImage", 40 * KiB});
       addPackage(disk, "viewer", "org.example.Viewer.desktop", 32);
       disk.apps.addFlatpak({"org.example.Paint", "Paint", "2.0", {}, {}, 48 * KiB, true});
       return Expected{};  // neither its apps nor its places are the home volume's
     },
     true},
};

class StorageFiguresTest : public testing::TestWithParam<Case> {};

INSTANTIATE_TEST_SUITE_P(Disks, StorageFiguresTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(StorageFiguresTest, HomeAppsAndSystemAddUpToTheUsedSpaceOnTheBarAndTheSheet) {
  const Case& c = GetParam();
  Disk disk;
  laySystem(disk);
  const Expected expected = c.lay(disk);
  const std::string& home = disk.homeFolder;

  SystemData::MeasureEnvironment environment;
  environment.root = disk.system;
  HomePaths homePaths = HomePaths::forFixture(home);
  homePaths.swapFiles = disk.swapsInUse;
  environment.paths = std::make_shared<const PathPolicy>(homePaths);
  environment.swaps = [text = disk.procSwaps] { return text; };
  const bool elsewhere = c.systemElsewhere;
  environment.fileSystemOf = [home, elsewhere](const std::string& path) -> std::optional<uint64_t> {
    const bool inHome = path == home || path.rfind(home + "/", 0) == 0;
    return inHome || !elsewhere ? 1 : 2;
  };
  const AppFolders folders = disk.apps.folders();
  environment.apps = [folders, paths = environment.paths](const std::stop_token& stop) {
    return AppScanner(AppScanner::Environment::live(folders, paths)).scan(stop);
  };
  environment.now = [] { return Date{1'700'000'000}; };
  const SystemDataMeasurement measurement = SystemData::measure({}, environment);
  ASSERT_TRUE(measurement.complete);
  EXPECT_EQ(measurement.applicationsBytes, expected.apps);
  EXPECT_EQ(measurement.systemInHomeBytes, expected.systemInHome);
  for (const auto& [kind, bytes] : expected.parts) {
    const auto found = measurement.locations.find(kind);
    EXPECT_EQ(found == measurement.locations.end() ? 0 : found->second, bytes) << rawValue(kind);
  }

  // The volume holds the home folder and, unless it lies elsewhere, the
  // system; a little is free. The home scan counts all of the home folder;
  // Home is that less its swap file.
  const uint64_t homeBytes = blocksBelow(home);
  const uint64_t homeShare = homeBytes - expected.systemInHome;
  const uint64_t used = homeBytes + (c.systemElsewhere ? 0 : blocksBelow(disk.system, {home}));
  StorageReport report;
  report.available = 1024 * KiB;
  report.totalCapacity = used + report.available;

  SystemDataInput input;
  input.report = report;
  input.homeBytes = homeBytes;
  input.measurement = measurement;
  const SystemDataBreakdown sheet = SystemData::makeBreakdown(input);
  ASSERT_TRUE(sheet.totalBytes);
  EXPECT_EQ(homeShare + expected.apps + *sheet.totalBytes, used);
  // No part names what Apps or the home folder holds: the named parts lie
  // within System, and nothing is blamed on the home folder.
  EXPECT_EQ(sheet.homeOvercountBytes, 0u);
  uint64_t named = 0;
  for (const SystemDataPart& part : sheet.namedParts())
    if (part.kind != Kind::unexplained) named += *part.bytes;
  EXPECT_LE(named, *sheet.totalBytes);
  EXPECT_EQ(sheet.namedBytes, named);

  StorageBarInputs bar;
  bar.storage = &report;
  bar.hasScanned = true;
  bar.home = homeBytes;
  bar.apps = measurement.applicationsBytes.value_or(0);
  bar.systemInHome = measurement.systemInHomeBytes;
  bar.outside = [&] { return SystemData::outsideHomeSum(measurement); };
  uint64_t onTheBar = 0;
  for (const StorageBarPiece& piece : storageBarPieces(bar)) {
    if (piece.role == StoragePieceRole::free) continue;
    onTheBar += piece.bytes;
    if (piece.role == StoragePieceRole::home) {
      EXPECT_EQ(piece.bytes, homeShare);
      EXPECT_EQ(piece.label, "Your home folder");  // measured, not capped
    } else if (piece.role == StoragePieceRole::apps) {
      EXPECT_EQ(piece.bytes, expected.apps);
    } else if (piece.role == StoragePieceRole::system) {
      EXPECT_EQ(piece.bytes, *sheet.totalBytes);  // Today's System is the sheet's total
    }
  }
  EXPECT_EQ(onTheBar, used);
}

}  // namespace
}  // namespace bm
