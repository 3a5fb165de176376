#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include "base/Cancellation.h"
#include "disk/APFSVolumes.h"
#include "disk/SystemDataLocations.h"
#include "disk/SystemDataMeasure.h"
#include "fs/PathPolicy.h"
#include "platform/ProcessRunner.h"
#include "platform/Volume.h"
#include "support/FixturePaths.h"
#include "support/ProcessHelpers.h"
#include "support/TempTree.h"

namespace bm {
namespace {

using Kind = SystemDataPart::Kind;
using namespace SystemData;

// Answers every run with one recorded result and keeps what it was asked.
class RecordedRunner : public ProcessRunner {
 public:
  explicit RecordedRunner(ProcessResult result) : result_(std::move(result)) {}
  ProcessResult run(const ProcessRequest& request, const std::stop_token& stop) override {
    requests.push_back(request);
    ProcessResult result = result_;
    if (stop.stop_requested()) {
      result.cancelled = true;
      result.outputComplete = false;
    }
    return result;
  }
  std::vector<ProcessRequest> requests;

 private:
  ProcessResult result_;
};

uint64_t deviceOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_dev : 0;
}

ProcessResult printed(std::string output, int status = 0) {
  ProcessResult result;
  result.launched = true;
  result.exitStatus = status;
  result.outputComplete = true;
  result.standardOutput = std::move(output);
  return result;
}

std::string volumeXml(const std::string& device, const std::string& name, const std::vector<std::string>& roles,
                      uint64_t bytes) {
  std::string xml = "<dict>";
  if (!device.empty()) xml += "<key>DeviceIdentifier</key><string>" + device + "</string>";
  if (!name.empty()) xml += "<key>Name</key><string>" + name + "</string>";
  xml += "<key>CapacityInUse</key><integer>" + std::to_string(bytes) + "</integer><key>Roles</key><array>";
  for (const std::string& role : roles) xml += "<string>" + role + "</string>";
  return xml + "</array></dict>";
}

std::string listingXml(const std::vector<std::vector<std::string>>& containers) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>Containers</key><array>";
  for (const auto& volumes : containers) {
    xml += "<dict><key>Volumes</key><array>";
    for (const std::string& volume : volumes) xml += volume;
    xml += "</array></dict>";
  }
  return xml + "</array></dict></plist>";
}

// Two containers; only the second holds both a data and a system volume.
std::string twoContainers() {
  return listingXml({{volumeXml("disk1s1", "Other", {"Data"}, 5)},
                     {volumeXml("disk3s1", "Macintosh HD", {"System"}, 12), volumeXml("disk3s5", "Data", {"Data"}, 400),
                      volumeXml("disk3s6", "", {"VM"}, 4), volumeXml("", "No device", {"Preboot"}, 9),
                      volumeXml("disk3s2", "Preboot", {}, 2)}});
}

TEST(SystemDataLocations, TableOfThisSystemBelowTheRoot) {
  const std::vector<LocationSpec> expected = {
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
  EXPECT_EQ(locationTable("/")[0].path, "/usr/local");
  EXPECT_EQ(locationTable("/")[3].excludes, std::vector<std::string>{"/var/cache/apt/archives"});
}

TEST(SystemDataLocations, OtherAccountsAreOtherLoginHomesBesideOurs) {
  test::TempTree tree;
  for (const char* name : {"ada", "bob", "cy", "stray", "daemon", "lost+found", ".hidden"}) tree.dir(name);
  tree.symlink(tree.path("bob"), "link");
  tree.file("file");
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
  ASSERT_EQ(::mkfifo(tree.path("fifo").c_str(), 0600), 0);
  EXPECT_TRUE(isReadable(tree.path("folder")));
  EXPECT_TRUE(isReadable(tree.path("file")));
  EXPECT_FALSE(isReadable(tree.path("link")));
  EXPECT_FALSE(isReadable(tree.path("fifo")));
  EXPECT_FALSE(isReadable(tree.path("missing")));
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
      EXPECT_EQ(volumeDevice("/"), entry.source.substr(5));
    }
}

std::stop_token stoppedToken() {
  std::stop_source source;
  source.request_stop();
  return source.get_token();
}

TEST(SystemDataLocations, StopComesFromTheCallerOrTheMonotonicDeadline) {
  const auto later = std::chrono::steady_clock::now() + std::chrono::hours(1);
  const auto earlier = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  std::stop_source running;
  EXPECT_FALSE(DeadlineStop({}, later).token().stop_requested());
  EXPECT_FALSE(DeadlineStop(running.get_token(), later).token().stop_requested());
  EXPECT_TRUE(DeadlineStop(stoppedToken(), later).token().stop_requested());
  EXPECT_TRUE(DeadlineStop(running.get_token(), earlier).token().stop_requested());
}

class MeasureLocationTest : public ::testing::Test {
 protected:
  MeasureLocationTest() {
    tree.sizedFile("caches/a", 64 * 1024);
    tree.sizedFile("logs/b", 32 * 1024);
    tree.sizedFile("Applications/App/c", 16 * 1024);
    tree.dir("models");
    tree.symlink(tree.path("models"), "linked-models");
    device = deviceOf(tree.root());
    rows = {{Kind::systemCaches, tree.path("caches"), {}},
            {Kind::systemCaches, tree.path("logs"), {}},
            {std::nullopt, tree.path("Applications"), {}},
            {Kind::updates, tree.path("missing"), {}},
            {Kind::appleIntelligence, tree.path("linked-models"), {}},
            {Kind::appleIntelligence, tree.path("missing-models"), {}}};
  }
  std::shared_ptr<const PathPolicy> paths = test::pathsOf("/home/nobody");
  void measureAll(const std::stop_token& stop, std::optional<uint64_t> dataDevice) {
    for (size_t i = 0; i < rows.size(); ++i) measureLocation(*paths, i, rows, stop, results, dataDevice);
  }
  test::TempTree tree;
  uint64_t device = 0;
  std::vector<LocationSpec> rows;
  LocationResults results;
};

TEST_F(MeasureLocationTest, RowsOfOneKindAddUpAndTheApplicationsRowFillsItsSlot) {
  measureAll({}, device);
  EXPECT_TRUE(results.complete);
  ASSERT_EQ(results.locations.size(), 1u);
  EXPECT_GE(results.locations[Kind::systemCaches], 96u * 1024);
  EXPECT_GE(results.applicationsBytes.value_or(0), 16u * 1024);
  // Only the existing folder that cannot be read flags the models.
  EXPECT_TRUE(results.appleIntelligenceUnreadable);
}

TEST_F(MeasureLocationTest, RowsOnAnotherDeviceThanTheDataVolumeCountNothing) {
  measureAll({}, device + 1);
  EXPECT_TRUE(results.locations.empty());
  EXPECT_EQ(results.applicationsBytes, std::nullopt);
  EXPECT_TRUE(results.complete);
}

TEST_F(MeasureLocationTest, AStopBeforeOrDuringAWalkKeepsTheOtherRowsAndMarksItIncomplete) {
  measureAll(stoppedToken(), device);
  EXPECT_FALSE(results.complete);
  EXPECT_TRUE(results.locations.empty());
  EXPECT_FALSE(results.appleIntelligenceUnreadable);

  LocationResults during;
  measureLocation(*paths, 1, rows, {}, during, device);
  measureLocation(*paths, 0, rows, stoppedToken(), during, device);
  EXPECT_FALSE(during.complete);
  ASSERT_EQ(during.locations.size(), 1u);
  EXPECT_GE(during.locations[Kind::systemCaches], 32u * 1024);
  EXPECT_LT(during.locations[Kind::systemCaches], 64u * 1024);
}

TEST(APFSList, ChoosesTheContainerOfTheDataVolumeAndLeavesTheDataVolumeOut) {
  std::optional<std::vector<APFSVolumeUsage>> volumes = parseAPFSList(twoContainers(), std::nullopt);
  ASSERT_TRUE(volumes);
  const std::vector<APFSVolumeUsage> expected = {
      {"disk3s1", "Macintosh HD", {"System"}, 12}, {"disk3s6", "disk3s6", {"VM"}, 4}, {"disk3s2", "Preboot", {}, 2}};
  EXPECT_EQ(*volumes, expected);
  EXPECT_EQ(parseAPFSList(twoContainers(), "disk3s5"), expected);
  EXPECT_EQ(parseAPFSList(twoContainers(), "disk1s1"), std::vector<APFSVolumeUsage>{});
  EXPECT_EQ(parseAPFSList(twoContainers(), "disk9s9"), std::nullopt);  // no fallback
  EXPECT_EQ(volumeBytes({"System", "VM"}, expected), 16u);
  EXPECT_EQ(volumeBytes({"Data"}, expected), 0u);
}

TEST(APFSList, AnythingButAListingOfContainersGivesNothing) {
  for (const std::string& text :
       {std::string("not a property list"), std::string(""),
        std::string("<plist version=\"1.0\"><dict></dict></plist>"),
        std::string("<plist version=\"1.0\"><array><string>x</string></array></plist>"),
        std::string("<plist version=\"1.0\"><dict><key>Containers</key><string>x</string></dict></plist>"),
        std::string(
            "<plist version=\"1.0\"><dict><key>Containers</key><array><string>x</string></array></dict></plist>"),
        listingXml({})})
    EXPECT_EQ(parseAPFSList(text, std::nullopt), std::nullopt) << text;
}

TEST(APFSList, TheDiskUtilityRunsWithALimitAndOnlyAFullSuccessfulListingCounts) {
  RecordedRunner ok(printed(twoContainers()));
  EXPECT_EQ(readAPFSVolumes(ok, {}, std::nullopt)->size(), 3u);
  ASSERT_EQ(ok.requests.size(), 1u);
  EXPECT_EQ(ok.requests[0].executable, "/usr/sbin/diskutil");
  EXPECT_EQ(ok.requests[0].arguments, (std::vector<std::string>{"apfs", "list", "-plist"}));
  EXPECT_EQ(ok.requests[0].timeout, std::chrono::seconds(30));

  RecordedRunner failed(printed(twoContainers(), 1));
  EXPECT_EQ(readAPFSVolumes(failed, {}, std::nullopt), std::nullopt);
  EXPECT_EQ(readAPFSVolumes(ok, stoppedToken(), std::nullopt), std::nullopt);
  ProcessResult missing;
  missing.launchError = "Running /usr/sbin/diskutil: No such file or directory";
  RecordedRunner absent(missing);
  EXPECT_EQ(readAPFSVolumes(absent, {}, std::nullopt), std::nullopt);
  EXPECT_EQ(readAPFSVolumes(ProcessRunner::system(), {}, std::nullopt), std::nullopt);  // not on this system
}

class MeasureTest : public ::testing::Test {
 protected:
  MeasureTest() {
    tree.sizedFile("root/var/cache/fontconfig/a", 40 * 1024);
    tree.sizedFile("root/var/cache/apt/archives/b.deb", 24 * 1024);
    tree.sizedFile("root/var/log/syslog", 8 * 1024);
    tree.sizedFile("root/usr/local/bin/tool", 4 * 1024);
    tree.sizedFile("root/Applications/App/c", 12 * 1024);
    tree.dir("root/home/ada");
    tree.dir("root/home/bob");
    environment.root = tree.path("root");
    environment.paths = test::pathsOf(tree.path("root/home/ada"));
    environment.dataDevice = deviceOf(tree.root());
    environment.accounts = [this] {
      return std::vector<AccountHome>{{tree.path("root/home/ada"), 1000}, {tree.path("root/home/bob"), 1001}};
    };
    environment.now = [] { return Date{1700000000}; };
    environment.workers = 2;
  }
  test::TempTree tree;
  MeasureEnvironment environment;
};

TEST_F(MeasureTest, MeasuresEveryRowCountsAccountsAndReadsTheVolumes) {
  RecordedRunner runner(printed(twoContainers()));
  environment.runner = &runner;
  SystemDataMeasurement measurement = measure({}, environment);
  EXPECT_TRUE(measurement.complete);
  EXPECT_GE(measurement.locations[Kind::systemCaches], 48u * 1024);
  EXPECT_LT(measurement.locations[Kind::systemCaches], 72u * 1024);  // apt's archives are not caches
  EXPECT_GE(measurement.locations[Kind::updates], 24u * 1024);
  EXPECT_GE(measurement.locations[Kind::developerTools], 4u * 1024);
  EXPECT_FALSE(measurement.locations.contains(Kind::sharedLibrary));
  EXPECT_GE(measurement.applicationsBytes.value_or(0), 12u * 1024);
  EXPECT_EQ(measurement.otherAccounts, 1);
  EXPECT_EQ(measurement.measuredAt, Date{1700000000});
  ASSERT_TRUE(measurement.volumes);
  EXPECT_EQ(measurement.volumes->size(), 3u);
  uint64_t locations = 0;
  for (const auto& [kind, bytes] : measurement.locations) locations += bytes;
  EXPECT_EQ(outsideHomeSum(measurement), locations + 12 + 4 + 2);  // the data volume and Applications stay out
}

TEST_F(MeasureTest, LeavesOutWhatTheAppsPolicyProtects) {
  tree.sizedFile("root/var/cache/Pictures/holiday.png", 256 * 1024);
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

TEST_F(MeasureTest, WithoutTheDiskUtilityTheVolumeListIsEmptyNotAbsent) {
  SystemDataMeasurement measurement = measure({}, environment);
  ASSERT_TRUE(measurement.volumes);
  EXPECT_TRUE(measurement.volumes->empty());
  uint64_t locations = 0;
  for (const auto& [kind, bytes] : measurement.locations) locations += bytes;
  EXPECT_EQ(outsideHomeSum(measurement), locations);
}

TEST_F(MeasureTest, TheDeadlineOrACancelStopsEveryWalkAndTheRunStillEnds) {
  environment.limit = std::chrono::seconds(0);
  SystemDataMeasurement measurement = measure({}, environment);
  EXPECT_FALSE(measurement.complete);
  EXPECT_TRUE(measurement.locations.empty());
  EXPECT_EQ(measurement.otherAccounts, 1);

  environment.limit = std::chrono::seconds(45);
  RecordedRunner runner(printed(twoContainers()));
  environment.runner = &runner;
  measurement = measure(stoppedToken(), environment);
  EXPECT_FALSE(measurement.complete);
  EXPECT_EQ(runner.requests.size(), 1u);  // told to stop, it gives nothing
  EXPECT_TRUE(measurement.volumes->empty());
}

}  // namespace
}  // namespace bm
