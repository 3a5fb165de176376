#include "tour/CompanionSnapshots.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "companion/qt/CompanionCenter.h"
#include "disk/GrowthHistoryFile.h"
#include "disk/qt/GrowthHistory.h"
#include "jobs/qt/WorkCenter.h"
#include "platform/PreferenceStore.h"
#include "screens/companion/CompanionPopover.h"
#include "screens/companion/CompanionSettingsView.h"
#include "tour/Gallery.h"
#include "vault/qt/PutBackQueue.h"

namespace bm {

namespace {

constexpr double fixtureNow = 1741964400;  // 2025-03-14 15:00 UTC
constexpr double day = 86400;
constexpr double gibibyte = 1073741824.0;

// Three weeks of readings every 15 minutes on a 500 GiB disk, free space
// falling by `perDay` GiB a day down to `freeNow` GiB.
std::vector<GrowthSample> readings(double freeNow, double perDay) {
  std::vector<GrowthSample> samples;
  for (double ago = 21 * day; ago >= 0; ago -= 900) {
    double free = (freeNow + perDay * ago / day) * gibibyte;
    free += 0.1 * gibibyte * ((static_cast<int>(ago / 900) * 7919) % 13 - 6) / 6;
    samples.push_back(GrowthSample(Date{fixtureNow - ago}, static_cast<uint64_t>(free), static_cast<uint64_t>(free),
                                   500 * static_cast<uint64_t>(gibibyte)));
  }
  return samples;
}

struct Fixture {
  QTemporaryDir folder;
  std::unique_ptr<PreferenceStore> preferences;
  std::unique_ptr<GrowthHistory> history;
  // Where the Put Backs of the other pages run.
  WorkCenter work;
  std::unique_ptr<CompanionCenter> center;

  // `watchAllowed` false: the system refuses the file-system watch;
  // `freeNow` below 0: no reading was taken yet.
  Fixture(const QString& name, double freeNow, double perDay, bool watchAllowed = true) {
    preferences = std::make_unique<PreferenceStore>(folder.filePath("preferences.json").toStdString());
    preferences->setBool(companionKeys::tray, true);
    preferences->setBool(companionKeys::notifyLeftovers, true);
    const std::string growthPath = folder.filePath(name + ".json").toStdString();
    QFile growth(QString::fromStdString(growthPath));
    growth.open(QIODevice::WriteOnly);
    const std::vector<GrowthSample> samples = freeNow < 0 ? std::vector<GrowthSample>{} : readings(freeNow, perDay);
    growth.write(QByteArray::fromStdString(encodeGrowthHistory(samples, {})));
    growth.close();
    GrowthHistory::Environment growthEnv;
    growthEnv.now = [] { return Date{fixtureNow}; };
    growthEnv.readVolume = [](Date) { return std::nullopt; };
    growthEnv.runInBackground = [](std::function<void()> work) { work(); };
    history = std::make_unique<GrowthHistory>(growthPath, growthEnv);

    CompanionStore store;
    DepartedApp app;
    app.appId = "appimage.phototool";
    app.name = "PhotoTool";
    app.path = "/home/ada/Applications/PhotoTool-3.2.AppImage";
    app.departedAt = Date{fixtureNow - 2 * day};
    app.nextCheck = app.departedAt;
    app.wentToTrash = true;
    app.state = DepartedApp::State::found;
    app.bytes = 1288490189;
    app.places = 3;
    app.notified = true;
    store.departed.push_back(app);
    const QString storePath = folder.filePath("companion.json");
    QFile file(storePath);
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray::fromStdString(encodeCompanionStore(store)));
    file.close();

    // Nothing here reads the disk: every service is a fixture.
    CompanionCenter::Environment env;
    env.preferences = preferences.get();
    env.now = [] { return Date{fixtureNow}; };
    env.storePath = storePath.toStdString();
    env.runInBackground = [](std::function<void()> work) { work(); };
    env.startWatcher = [watchAllowed](DiskWatcher::Handler, std::string& problem) -> std::shared_ptr<DiskWatcher> {
      if (watchAllowed) return std::make_shared<DiskWatcher>(DiskWatcher::Options{}, DiskWatcher::Handler{});
      problem = "inotify: the limit of watches is reached";
      return nullptr;
    };
    env.measureTrash = [](std::stop_token) -> std::optional<uint64_t> { return 2469606195; };
    env.growth = history.get();
    env.putBacks = &PutBackQueue::of(work);
    center = std::make_unique<CompanionCenter>(env);
    center->startWatching();
    QCoreApplication::processEvents();
  }
};

}  // namespace

QStringList writeCompanionSnapshots(const QString& directory) {
  Fixture usual("usual", 84, 1.2);
  Fixture low("low", 8.2, 1.5);
  Fixture refused("refused", 84, 1.2, false);
  Fixture first("first", -1, 0);
  // A Put Back from Activity runs (held for the picture): Empty waits.
  Fixture puttingBack("putting-back", 84, 1.2);
  PutBackQueue::of(puttingBack.work).run(Uuid::random(), [](const std::function<void()>&) {});
  const Date now{fixtureNow};
  auto popover = [now](Fixture& fixture) {
    return
        [&fixture, now] { return new CompanionPopover(*fixture.center, *fixture.history, [now] { return now; }, {}); };
  };
  const std::vector<BMGalleryEntry> entries = {
      {"popover", 0, popover(usual)},
      {"popover-low-disk", 0, popover(low)},
      {"popover-not-watching", 0, popover(refused)},
      {"popover-measuring", 0, popover(first)},
      {"popover-put-back-running", 0, popover(puttingBack)},
      {"popover-empty-trash", 0,
       [&usual, now] {
         auto* shown = new CompanionPopover(*usual.center, *usual.history, [now] { return now; }, {});
         shown->confirmEmptyTrash();
         return shown;
       }},
      {"settings", 0,
       [&usual] {
         CompanionSettingsView::Services services;
         services.preferences = usual.preferences.get();
         services.snapshotMode = true;
         return new CompanionSettingsView(services);
       }},
  };
  return writeGalleryEntries(directory, entries);
}

}  // namespace bm
