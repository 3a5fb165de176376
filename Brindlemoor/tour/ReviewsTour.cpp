#include "tour/ReviewsTour.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLayout>
#include <functional>
#include <memory>

#include "fs/PathPolicy.h"
#include "kit/BMEnvironment.h"
#include "kit/BMFrameClock.h"
#include "platform/Home.h"
#include "platform/HomePaths.h"
#include "reviews/qt/DuplicatesReviewModel.h"
#include "reviews/qt/LargeOldReviewModel.h"
#include "screens/reviews/DuplicatesReview.h"
#include "screens/reviews/LargeOldReview.h"
#include "tour/Still.h"
#include "vault/qt/WorkCenter.h"

namespace bm {
namespace {

constexpr double kDay = 86400;
constexpr double kTourNow = 1'765'000'000;  // the fixture's "now": December 2025
constexpr uint64_t kMB = 1024 * 1024;

std::string home(const std::string& relative) {
  return userHomePath() + "/" + relative;
}

DuplicateFile copyAt(const std::string& relative, uint64_t bytes, double bornDaysAgo,
                     std::vector<std::string> shared = {}) {
  DuplicateFile file;
  file.path = home(relative);
  file.physicalBytes = bytes;
  file.born = Date::fromSeconds(kTourNow - bornDaysAgo * kDay);
  file.device = 2049;
  file.inode = std::hash<std::string>{}(file.path) % 1000000;
  for (const std::string& other : shared) file.sharedWith.push_back(home(other));
  return file;
}

DuplicateReport duplicatesFixture() {
  DuplicateReport report;
  report.scope = {userHomePath(), userHomePath()};
  report.groups = {
      {"3f1c",
       2'254'857'830,
       {copyAt("Videos/Holiday 2023/Beach.mov", 2'254'857'830, 700), copyAt("Downloads/Beach.mov", 2'254'857'830, 420),
        copyAt("Desktop/old stuff/Beach copy.mov", 2'254'857'830, 90)},
       home("Videos/Holiday 2023/Beach.mov")},
      {"9a20",
       734 * kMB,
       {copyAt("Documents/Installers/ubuntu-24.04-desktop-amd64.iso", 734 * kMB, 500),
        copyAt("Downloads/ubuntu-24.04-desktop-amd64.iso", 734 * kMB, 300),
        copyAt("Downloads/iso/ubuntu.iso", 734 * kMB, 300, {"Downloads/iso/ubuntu-link.iso"})},
       home("Documents/Installers/ubuntu-24.04-desktop-amd64.iso")},
      {"c7d1",
       48 * kMB,
       {copyAt("Pictures/Raw/IMG_2041.CR3", 48 * kMB, 1200),
        copyAt("Projects/site/assets/IMG_2041.CR3", 48 * kMB, 200)},
       home("Pictures/Raw/IMG_2041.CR3")},
  };
  report.cloneCopiesIgnored = 2;
  report.truncated = true;
  report.unconfirmedBytes = 312 * kMB;
  report.scannedCount = 48211;
  return report;
}

LargeOldItem largeAt(const std::string& relative, uint64_t bytes, LastUseEvidence::Kind kind, double daysAgo) {
  const std::string path = home(relative);
  return LargeOldItem{path,
                      bytes,
                      classifyLargeOldKind(path),
                      false,
                      {kind, Date::fromSeconds(kTourNow - daysAgo * kDay)},
                      2049,
                      std::hash<std::string>{}(path)};
}

LargeOldReport largeOldFixture() {
  using Kind = LastUseEvidence::Kind;
  LargeOldReport report;
  report.items = {
      largeAt("Videos/Wedding/Ceremony full.mkv", 8'400 * kMB, Kind::opened, 900),
      largeAt("VMs/windows-11-dev.qcow2", 6'100 * kMB, Kind::fileTimesOnly, 640),
      largeAt("Downloads/DaVinci_Resolve_18.6.6_Linux.zip", 3'300 * kMB, Kind::fileTimesOnly, 500),
      largeAt("Videos/GoPro/GX010233.MP4", 2'900 * kMB, Kind::opened, 410),
      largeAt("Downloads/backup-2022.tar.gz", 1'200 * kMB, Kind::opened, 700),
      largeAt("Documents/Thesis/dataset-raw.h5", 640 * kMB, Kind::fileTimesOnly, 800),
      largeAt("Music/Ardour/Album demo/export/Album demo (master).wav", 420 * kMB, Kind::opened, 520),
  };
  report.scannedCount = 183'402;
  report.truncated = true;
  report.cutoff = Date::fromSeconds(kTourNow - 365 * kDay);
  return report;
}

struct TourEntry {
  QString area;
  QString state;
  std::function<void(QStringList&, const QString&)> write;
};

void writeBoth(QStringList& written, const QString& directory, const QString& area, const QString& state,
               const std::function<std::unique_ptr<QWidget>()>& make) {
  written += writeStills(QDir(directory).filePath(area), state, [&](bool dark) { return drawStill(*make(), dark); });
}

}  // namespace

WorkCenter::Environment quietWorkCenter() {
  WorkCenter::Environment env = WorkCenter::Environment::live();
  env.schedule = [](std::chrono::milliseconds, QObject*, std::function<void()>) {};
  env.isRunningAsAppBundle = [] { return false; };
  env.setBadgeLabel = [](const QString&) {};
  return env;
}

DuplicateReport reviewsTourDuplicates() {
  return duplicatesFixture();
}

LargeOldReport reviewsTourLargeOld() {
  return largeOldFixture();
}

QStringList writeReviewsTour(const QString& directory) {
  BMFrameClock::shared().setTimeSource([] { return 1000.4; });
  QStringList written;

  const ReviewProtectionCheck protection =
      vaultReviewProtection(std::make_shared<const PathPolicy>(HomePaths::ofProcess()));
  auto duplicates = std::make_shared<DuplicatesReviewModel>(protection);
  duplicates->setScope({userHomePath(), userHomePath()});
  duplicates->setReport(duplicatesFixture());
  duplicates->setPhase(ReviewPhase::done());
  duplicates->setProtection({{home("Projects/site/assets/IMG_2041.CR3"), RefusalKind::gitWorkingTree}});
  duplicates->session().setSelection({home("Downloads/Beach.mov"), home("Downloads/ubuntu-24.04-desktop-amd64.iso")});
  writeBoth(written, directory, "duplicates", "sheet",
            [&] { return std::make_unique<DuplicatesReview>(*duplicates, [] {}); });

  auto empty = std::make_shared<DuplicatesReviewModel>(protection);
  empty->setScope({home("Pictures"), userHomePath()});
  DuplicateReport none;
  none.scope = empty->scope();
  empty->setReport(none);
  empty->setPhase(ReviewPhase::done());
  writeBoth(written, directory, "duplicates", "empty",
            [&] { return std::make_unique<DuplicatesReview>(*empty, [] {}); });

  auto largeOld =
      std::make_shared<LargeOldReviewModel>(std::make_shared<const PathPolicy>(HomePaths::ofProcess()), protection);
  largeOld->setReport(largeOldFixture());
  largeOld->setPhase(ReviewPhase::done());
  largeOld->setProtection({{home("Documents/Thesis/dataset-raw.h5"), Refusal(ProtectionReason::personalPlace)}});
  largeOld->session().setSelection(
      {home("VMs/windows-11-dev.qcow2"), home("Downloads/DaVinci_Resolve_18.6.6_Linux.zip")});
  writeBoth(written, directory, "large-old", "sheet",
            [&] { return std::make_unique<LargeOldReview>(*largeOld, [] {}); });

  BMFrameClock::shared().setTimeSource(nullptr);
  return written;
}

}  // namespace bm
