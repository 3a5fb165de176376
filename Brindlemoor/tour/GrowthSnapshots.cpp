#include "tour/GrowthSnapshots.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <memory>

#include "app/AppContext.h"
#include "companion/qt/CompanionCenter.h"
#include "disk/GrowthHistoryFile.h"
#include "disk/qt/GrowthHistory.h"
#include "fs/PathPolicy.h"
#include "platform/PreferenceStore.h"
#include "screens/growth/ForecastCard.h"
#include "screens/growth/FreeSpaceChart.h"
#include "screens/growth/GrewThisWeekCard.h"
#include "screens/growth/LeftoversCard.h"
#include "screens/growth/LowDiskNoticeSetting.h"
#include "tour/CompanionSnapshots.h"
#include "tour/FixtureDisk.h"
#include "tour/Gallery.h"

namespace bm {

namespace {

constexpr double day = 86400;
constexpr double gibibyte = 1073741824.0;

// The pictures' moment: the tour's.
Date fixtureNow() {
  return tourMoment();
}

// The tour's disk: its capacity, and the free space it shows now.
uint64_t capacity() {
  return fixtureDiskReport().totalCapacity;
}
double freeNow() {
  return static_cast<double>(fixtureDiskReport().available);
}

// The tour disk's one history (the companion's and Activity's too).
std::vector<GrowthSample> fixtureReadings() {
  return fixtureGrowthReadings(fixtureNow(), freeNow(), fixtureGrowthPerDay);
}

// Another day's history: a month falling by 0.35 GiB a day to what the disk
// has free, with a rise of 4.6 GiB (a reclaim of a bigger home) two hours
// before now, after which the readings run evenly.
std::vector<GrowthSample> jumpedReadings() {
  constexpr double reclaimedAgo = 2 * 3600;
  std::vector<GrowthSample> samples = fixtureReadings();
  for (GrowthSample& sample : samples) {
    const double ago = fixtureNow().secondsSince(sample.date);
    const double free = ago > reclaimedAgo ? static_cast<double>(sample.free) - 4.6 * gibibyte : freeNow();
    sample = GrowthSample(sample.date, static_cast<uint64_t>(free), static_cast<uint64_t>(free), capacity());
  }
  return samples;
}

// Readings every 15 minutes over the last `days`, from `startFree` GiB
// changing by `perDay` GiB a day: the other forecasts' histories.
std::vector<GrowthSample> lineReadings(double days, double startFree, double perDay) {
  std::vector<GrowthSample> samples;
  for (double ago = days * day; ago >= 0; ago -= 900) {
    const double free = (startFree + perDay * (days * day - ago) / day) * gibibyte;
    samples.push_back(GrowthSample(fixtureNow().addingSeconds(-ago), static_cast<uint64_t>(free),
                                   static_cast<uint64_t>(free), capacity()));
  }
  return samples;
}

// The fixture home's folders a week ago and an hour ago.
std::vector<FolderSnapshot> fixtureSnapshots(const std::string& home) {
  auto snapshot = [&](double ago, uint64_t projects, uint64_t downloads, uint64_t videos) {
    using Folder = FolderSnapshot::Folder;
    return FolderSnapshot{fixtureNow().addingSeconds(-ago),
                          FolderSnapshot::Source::scan,
                          {Folder("Projects", std::nullopt, home + "/Projects", projects),
                           Folder("Downloads", std::nullopt, home + "/Downloads", downloads),
                           Folder("Videos", std::nullopt, home + "/Videos", videos)}};
  };
  constexpr uint64_t M = 1024 * 1024;
  return {snapshot(7 * day, 310 * M, 62 * M, 160 * M), snapshot(3600, 352 * M, 98 * M, 160 * M)};
}

// Fixture histories and settings, alive while the pictures are drawn.
struct Fixtures {
  QTemporaryDir folder;
  std::unique_ptr<PreferenceStore> preferences;
  std::unique_ptr<GrowthHistory> jumped, steady, empty;
  // A day and a half of readings; thirty level days; falling under 10 GB.
  std::unique_ptr<GrowthHistory> collecting, level, low;
  // Free space rising for a month; falling fast to just above 10 GB; falling
  // slowly from far above it.
  std::unique_ptr<GrowthHistory> shrinking, nearlyFull, slow;
  // A day and a half of readings, free space rising.
  std::unique_ptr<GrowthHistory> shrankSince;
  // Four days of readings, free space falling; half a day of readings.
  std::unique_ptr<GrowthHistory> grewSince, firstDay;

  std::unique_ptr<GrowthHistory> history(const QString& name, const std::vector<GrowthSample>& samples,
                                         const std::vector<FolderSnapshot>& snapshots) {
    const std::string path = folder.filePath(name).toStdString();
    if (!samples.empty() || !snapshots.empty()) {
      QFile file(QString::fromStdString(path));
      file.open(QIODevice::WriteOnly);
      file.write(QByteArray::fromStdString(encodeGrowthHistory(samples, snapshots)));
    }
    GrowthHistory::Environment env;
    env.now = [] { return fixtureNow(); };
    env.readVolume = [](Date) { return std::nullopt; };
    env.runInBackground = [](std::function<void()> work) { work(); };
    return std::make_unique<GrowthHistory>(path, env);
  }

  explicit Fixtures(const std::string& home) {
    preferences = std::make_unique<PreferenceStore>(folder.filePath("preferences.json").toStdString());
    preferences->setBool(LowDiskNoticeSetting::companionKey, true);
    preferences->setBool(LowDiskNoticeSetting::lowDiskKey, true);
    jumped = history("jumped.json", jumpedReadings(), {});
    steady = history("steady.json", fixtureReadings(), fixtureSnapshots(home));
    empty = history("empty.json", {}, {});
    collecting = history("collecting.json", lineReadings(1.5, 40.3, -1.2), {});
    level = history("level.json", lineReadings(30, freeNow() / gibibyte, 0), {});
    low = history("low.json", lineReadings(30, fixtureLowFree / gibibyte + 6, -0.2), {});
    shrinking = history("shrinking.json", lineReadings(30, 20.5, 0.6), {});
    nearlyFull = history("nearly-full.json", lineReadings(30, 49.5, -1.3), {});
    slow = history("slow.json", lineReadings(30, 47.5, -0.3), {});
    shrankSince = history("shrank-since.json", lineReadings(1.5, 34.9, 2.4), {});
    grewSince = history("grew-since.json", lineReadings(4, 44.5, -1.5), {});
    firstDay = history("first-day.json", lineReadings(0.5, 39.2, -1.5), {});
  }
  ~Fixtures() { preferences->flush(); }
};

}  // namespace

QStringList writeGrowthSnapshots(const QString& directory, const AppContext& context) {
  Fixtures fixtures(context.paths()->home());
  // What the companion found of the fixture home's removed app.
  CompanionFixture companion("leftovers", context, freeNow(), fixtureGrowthPerDay);
  LeftoverAppsSource& leftovers = *companion.center;
  const Date now = fixtureNow();
  const std::vector<BMGalleryEntry> entries = {
      {"chart", 640, [&] { return new FreeSpaceChart(*fixtures.steady, now, *fixtures.preferences); }},
      {"chart-jump", 640, [&] { return new FreeSpaceChart(*fixtures.jumped, now, *fixtures.preferences); }},
      {"chart-empty", 640, [&] { return new FreeSpaceChart(*fixtures.empty, now, *fixtures.preferences); }},
      {"week-card", 300, [&] { return new GrewThisWeekCard(*fixtures.steady, [now] { return now; }); }},
      {"forecast-card", 300, [&] { return new ForecastCard(*fixtures.steady, *fixtures.preferences); }},
      {"forecast-collecting", 300, [&] { return new ForecastCard(*fixtures.collecting, *fixtures.preferences); }},
      {"forecast-steady", 300, [&] { return new ForecastCard(*fixtures.level, *fixtures.preferences); }},
      {"forecast-low", 300, [&] { return new ForecastCard(*fixtures.low, *fixtures.preferences); }},
      {"chart-collecting", 640, [&] { return new FreeSpaceChart(*fixtures.collecting, now, *fixtures.preferences); }},
      {"chart-low", 640, [&] { return new FreeSpaceChart(*fixtures.low, now, *fixtures.preferences); }},
      {"leftovers-card", 300, [&] { return new LeftoversCard(leftovers, [] {}); }},
      {"week-card-no-week", 300, [&] { return new GrewThisWeekCard(*fixtures.empty, [now] { return now; }); }},
      {"week-card-shrank", 300, [&] { return new GrewThisWeekCard(*fixtures.shrinking, [now] { return now; }); }},
      {"week-card-shrank-since", 300,
       [&] { return new GrewThisWeekCard(*fixtures.shrankSince, [now] { return now; }); }},
      {"week-card-grew-since", 300, [&] { return new GrewThisWeekCard(*fixtures.grewSince, [now] { return now; }); }},
      {"forecast-first-day", 300, [&] { return new ForecastCard(*fixtures.firstDay, *fixtures.preferences); }},
      {"chart-rising", 640, [&] { return new FreeSpaceChart(*fixtures.shrinking, now, *fixtures.preferences); }},
      {"chart-nearly-full", 640, [&] { return new FreeSpaceChart(*fixtures.nearlyFull, now, *fixtures.preferences); }},
      {"chart-four-days", 640, [&] { return new FreeSpaceChart(*fixtures.grewSince, now, *fixtures.preferences); }},
      {"chart-months", 640, [&] { return new FreeSpaceChart(*fixtures.slow, now, *fixtures.preferences); }},
      {"forecast-four-days", 300, [&] { return new ForecastCard(*fixtures.grewSince, *fixtures.preferences); }},
      {"forecast-a-day", 300, [&] { return new ForecastCard(*fixtures.nearlyFull, *fixtures.preferences); }},
      {"forecast-months", 300, [&] { return new ForecastCard(*fixtures.slow, *fixtures.preferences); }},
  };
  return writeGalleryEntries(directory, entries);
}

}  // namespace bm
